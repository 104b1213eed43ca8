#pragma once
// The profile routines of the INI file: one value per call, the file opened and closed
// every time, nothing cached, so hand edits count at the next read. A file that is
// missing or cannot be read reads as empty. Every write replaces the file atomically with
// permissions 0600, since it holds passwords.
#include <string>
#include <vector>

// The value, or the default when the file, section or key is missing or the value is empty.
std::string ReadIniValue(const std::string& path, const std::string& section, const std::string& key,
                         const std::string& defaultValue);
// Writes the value and reads it back; true when the text read back equals the value.
// False, without a message, when the file cannot be written or the value cannot be held
// in an INI line (line break, NUL, invalid UTF-8).
bool WriteIniValue(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& value);
// Erases the section; true when it is gone afterwards. False when the file or the
// section does not exist or the file cannot be written.
bool EraseIniSection(const std::string& path, const std::string& section);
// All section names in file order; empty when the file is missing or holds none.
std::vector<std::string> ReadIniSectionNames(const std::string& path);
