/*
 * Answers version queries by index from values built into the program, and only when the path is
 * the program's own file.
 */
#include "platform/Version.h"

#include <array>

#include "platform/FileUtils.h"
#include "platform/ProgramPaths.h"

namespace {

// "1.4.9.0" gives "1.4".
std::string ProductVersion(const std::string& fileVersion) {
  // With fewer than two dots the search ends at npos, and substr then returns the whole text:
  // "1.4" stays "1.4".
  size_t second = fileVersion.find('.', fileVersion.find('.') + 1);
  return fileVersion.substr(0, second);
}

}  // namespace

std::string GetVersionValue(const std::string& path, int index) {
  const std::string fileVersion = VQ_FILE_VERSION;
  const std::array<std::string, 10> values = {
      "", "Velquint", fileVersion, "velquint", "", "", "Velquint", "Velquint", ProductVersion(fileVersion), ""};
  if (index < 0 || index >= static_cast<int>(values.size())) return "";
  if (!IsSameFile(path, ProgramFilePath())) return "";
  return values[static_cast<size_t>(index)];
}
