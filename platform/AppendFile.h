#pragma once
#include <string>
#include <string_view>

// Appends the bytes to the file, creating it with the permissions when missing; the file is
// opened and closed for the call. 0 when all bytes are on file, else the system's error number
// of the step that failed.
int AppendToFile(const std::string& path, std::string_view bytes, unsigned permissions);
