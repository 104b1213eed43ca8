#include "platform/FileUtils.h"

#include <sys/stat.h>

bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string IncludeBackslash(const std::string& path) {
  if (path.empty() || path.back() == '/') return path;
  return path + '/';
}

int64_t FileSizeOf(const std::string& path) {
  struct stat st {};
  if (!FileExists(path) || ::stat(path.c_str(), &st) != 0) return 0;
  return static_cast<int64_t>(st.st_size);
}
