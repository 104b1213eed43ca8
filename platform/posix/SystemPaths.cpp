/*
 * Finds the program's own file and the folder for user settings, and creates missing folder
 * chains. Failures show as empty strings, or in MakeDirectories not at all.
 */
#include "platform/SystemPaths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/FileUtils.h"

namespace {

constexpr mode_t kDirectoryPermissions = 0700;

std::string HomeDirectory() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  // HOME may be unset or empty, so the user database is asked next.
  const passwd* entry = ::getpwuid(::getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

}  // namespace

std::string ProgramFilePath() {
  std::string path(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  // readlink cuts a long path without saying so; a completely filled buffer therefore counts as
  // failure.
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) return "";
  path.resize(static_cast<size_t>(n));
  return path;
}

// XDG: a relative or empty $XDG_CONFIG_HOME is to be ignored.
std::string UserConfigHome() {
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  if (configHome != nullptr && configHome[0] == '/') return configHome;
  return HomeDirectory() + "/.config";
}

std::string SettingsFolderName() { return "velquint"; }

// Walks up to the first existing folder, then creates downwards, as mkdir needs the parent. With
// only /a present, /a/b/c collects /a/b/c and /a/b, and creates /a/b first.
void MakeDirectories(const std::string& path) {
  std::vector<std::string> missing;
  struct stat st {};
  for (std::string dir = path; !dir.empty() && dir != "/" && ::stat(dir.c_str(), &st) != 0;
       dir = ParentDirectory(dir)) {
    missing.push_back(dir);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) ::mkdir(it->c_str(), kDirectoryPermissions);
}
