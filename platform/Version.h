#pragma once
// The program's version information, the values a version resource would carry.
#include <string>

// Index 0 to 9 selects, in this order: CompanyName, FileDescription, FileVersion,
// InternalName, LegalCopyright, LegalTradeMarks, OriginalFileName, ProductName,
// ProductVersion, Comments. Answers only for the running program's own file; any other
// file or index gives an empty text.
std::string GetVersionValue(const std::string& path, int index);
