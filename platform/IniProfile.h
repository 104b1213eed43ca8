#pragma once
// The profile routines of the INI file: one value per call, the file opened and closed
// every time, nothing cached, so hand edits count at the next read. A file that is
// missing or cannot be read reads as empty. Every write replaces the file atomically with
// permissions 0600, since it holds passwords.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/IniFile.h"

// The value, or the default when the file, section or key is missing or the value is empty.
std::string ReadIniValue(const std::string& path, const std::string& section, const std::string& key,
                         const std::string& defaultValue);
// Writes the value and reads it back; true when the text read back equals the value.
// False, without a message, when the file cannot be written or the value cannot be held
// in an INI line (line break, NUL, invalid UTF-8).
bool WriteIniValue(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& value);
// Writes several values of one section in a single replacement of the file, so that they
// change together or not at all, and reads them back; true as WriteIniValue for each.
bool WriteIniValues(const std::string& path, const std::string& section,
                    const std::vector<std::pair<std::string, std::string>>& values);
// Changes the file with one atomic replacement, however many sections and values change:
// edit gets its contents (empty when there is no file) and answers whether it changed them;
// only then is the file replaced. False when the file exists but cannot be read (edit is then
// not called) or cannot be written. Values edit writes must pass TIniFile::CanStore.
bool EditIniFile(const std::string& path, const std::function<bool(TIniFile&)>& edit);
// Erases the section; true when it is gone afterwards. False when the file or the
// section does not exist or the file cannot be written.
bool EraseIniSection(const std::string& path, const std::string& section);
// All section names in file order; empty when the file is missing or holds none.
std::vector<std::string> ReadIniSectionNames(const std::string& path);

// The file as it stands when this is made, read and parsed once, for reading many values
// (a whole account list) without opening the file for each; it reads as the routines above.
// Changes to the file afterwards count for the next snapshot.
class TIniSnapshot {
 public:
  explicit TIniSnapshot(const std::string& path);
  std::string Value(const std::string& section, const std::string& key, const std::string& defaultValue) const;
  std::vector<std::string> SectionNames() const;

 private:
  std::optional<TIniFile> ini_;
};
