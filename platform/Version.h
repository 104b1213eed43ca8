#pragma once
// The program's version information, the values of a version resource. On Windows they are
// read from the file's version resource (app/win32/Velquint.rc); elsewhere, where programs
// carry none, the running program's own values are compiled in.
#include <string>

// Index 0 to 9 selects, in this order: CompanyName, FileDescription, FileVersion,
// InternalName, LegalCopyright, LegalTradeMarks, OriginalFileName, ProductName,
// ProductVersion, Comments. A file without version information, a missing value or any
// other index gives an empty text. Without version resources only the running program's own
// file has values.
std::string GetVersionValue(const std::string& path, int index);
