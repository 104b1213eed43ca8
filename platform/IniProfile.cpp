/*
 * Each operation goes through LoadIni, which turns a path into a parsed TIniFile or nothing. Reads
 * take a TIniSnapshot of that result and fall back to the caller's default; writes change the
 * parsed copy in memory and hand it to SaveIni, which replaces the whole file. WriteIniValues and
 * EraseIniSection then load the path again and judge success by what the file now holds.
 */
#include "platform/IniProfile.h"

#include <optional>

#include "platform/AtomicFile.h"
#include "platform/FileUtils.h"
#include "platform/IniFile.h"
#include "platform/TextFile.h"

namespace {

constexpr unsigned kIniPermissions = 0600;

// The file's contents; nothing when it is missing or cannot be read.
std::optional<TIniFile> LoadIni(const std::string& path) {
  if (!FileExists(path)) return std::nullopt;
  try {
    return TIniFile(InputTextToUtf8(ReadFileBytes(path)));
  } catch (const EFileError&) {
    return std::nullopt;
  }
}

bool SaveIni(const std::string& path, const TIniFile& ini) {
  try {
    WriteFileAtomically(path, ini.Text(), kIniPermissions);
    return true;
  } catch (const EFileError&) {
    return false;
  }
}

}  // namespace

TIniSnapshot::TIniSnapshot(const std::string& path) : ini_(LoadIni(path)) {}

std::string TIniSnapshot::Value(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
  if (!ini_) return defaultValue;
  std::optional<std::string> value = ini_->Read(section, key);
  return value && !value->empty() ? *value : defaultValue;
}

std::vector<std::string> TIniSnapshot::SectionNames() const {
  return ini_ ? ini_->SectionNames() : std::vector<std::string>{};
}

std::string ReadIniValue(const std::string& path, const std::string& section, const std::string& key,
                         const std::string& defaultValue) {
  return TIniSnapshot(path).Value(section, key, defaultValue);
}

bool WriteIniValue(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& value) {
  return WriteIniValues(path, section, {{key, value}});
}

bool EditIniFile(const std::string& path, const std::function<bool(TIniFile&)>& edit) {
  std::optional<TIniFile> ini = LoadIni(path);
  // A file that exists but cannot be read must not be replaced by one holding a few values.
  if (!ini && FileExists(path)) return false;
  if (!ini) ini.emplace();
  // The short circuit makes an edit that answers false count as success with the file untouched;
  // SaveIni runs only after true.
  return !edit(*ini) || SaveIni(path, *ini);
}

bool WriteIniValues(const std::string& path, const std::string& section,
                    const std::vector<std::pair<std::string, std::string>>& values) {
  // All pairs are checked before the file is touched, so a single value that cannot be stored
  // keeps the others from being written too.
  for (const auto& [key, value] : values)
    if (!TIniFile::CanStore(section, key, value)) return false;
  const bool saved = EditIniFile(path, [&](TIniFile& ini) {
    for (const auto& [key, value] : values) ini.Write(section, key, value);
    return true;
  });
  if (!saved) return false;
  // This loads the file anew instead of looking at the copy just edited. The empty default below
  // lets a stored empty value, which Value replaces by the default, still compare equal.
  const TIniSnapshot written(path);
  for (const auto& [key, value] : values)
    if (written.Value(section, key, "") != value) return false;
  return true;
}

bool EraseIniSection(const std::string& path, const std::string& section) {
  std::optional<TIniFile> ini = LoadIni(path);
  if (!ini || !ini->EraseSection(section) || !SaveIni(path, *ini)) return false;
  // A failed load counts as failure, since nothing then shows that the section is gone.
  std::optional<TIniFile> after = LoadIni(path);
  return after && after->KeyNames(section).empty();
}

std::vector<std::string> ReadIniSectionNames(const std::string& path) { return TIniSnapshot(path).SectionNames(); }
