/*
 * Creates an empty temporary file under a random name and returns its path, or an empty string on
 * failure. The file stays until RemoveTempFile is called with that path.
 */
#include "platform/TempFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "platform/FileUtils.h"

namespace {

constexpr int kAttempts = 1000;

std::string TempDirectory() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

}  // namespace

std::string MakeTempFileName() {
  static std::mt19937 numbers{std::random_device{}()};
  std::string directory = IncludeBackslash(TempDirectory());
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "$VQ%X.TMP", static_cast<unsigned>(numbers() & 0xFFFFFF));
    std::string path = directory + name;
    // O_EXCL makes the check and the creation one step, so a file or link already there is never
    // opened. Mode 0600 keeps other users out.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    // Only a taken name is worth another number; a missing or read-only folder would fail every
    // time.
    if (errno != EEXIST) return "";
  }
  return "";
}

void RemoveTempFile(const std::string& path) { ::unlink(path.c_str()); }
