/*
 * Answers version queries from values compiled into the program, but only when the path asked
 * about is the running executable itself.
 */
#include "platform/Version.h"

#include <sys/stat.h>

#include <array>

#include "platform/ProgramPaths.h"

namespace {

// "1.4.9.0" gives "1.4".
std::string ProductVersion(const std::string& fileVersion) {
  // Without a second dot find gives npos, and substr then returns the whole text.
  size_t second = fileVersion.find('.', fileVersion.find('.') + 1);
  return fileVersion.substr(0, second);
}

bool IsSameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  // Device and inode together identify a file, so a symbolic link or a differently written path
  // still matches.
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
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
