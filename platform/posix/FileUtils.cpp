/*
 * Answers small questions about paths, some from the text alone and others by asking the file
 * system, with failures folded into false, 0 or the unchanged path.
 */
#include "platform/FileUtils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

bool FileExists(const std::string& path) {
  struct stat st {};
  // Anything but a directory counts, devices and FIFOs too. As stat follows links, a dangling one
  // does not exist.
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

std::string FollowSymbolicLink(const std::string& path) {
  struct stat st {};
  // Only a link in the last component triggers resolving; realpath then resolves the whole path. A
  // dangling link comes back unchanged.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creating an entry takes both write and search permission on the directory.
bool MayCreateFilesIn(const std::string& directory) { return ::access(directory.c_str(), W_OK | X_OK) == 0; }

std::string ParentDirectory(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // "/a/b" gives "/a", "/a" gives "/", and "a" has already given ".".
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }  // npos + 1 is 0

bool IsSameFile(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  // An inode number is unique only within its device, so both must match.
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
