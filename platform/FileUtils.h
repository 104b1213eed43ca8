#pragma once
// Small file and path routines shared by the program.
#include <cstdint>
#include <string>

// True when something that is not a directory exists under the path.
bool FileExists(const std::string& path);
// The path with the platform separator '/' appended when it does not end in one;
// an empty path stays empty.
std::string IncludeBackslash(const std::string& path);
// Size in bytes; 0 when the file is missing or cannot be examined.
int64_t FileSizeOf(const std::string& path);
