/*
 * Supplies the steps for replacing a file without readers ever seeing half of it. The new content
 * is written and flushed under a temporary name beside the target, renamed over it, and the
 * directory is then synced so that the rename itself survives a crash. Temporary files left behind
 * by an interrupted run can be removed by age.
 */
#include "platform/FileReplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

int WriteFlushedFileBeside(const std::string& target, std::string_view bytes, unsigned permissions,
                           std::string& tempPath) {
  // In the target's own directory, because rename cannot cross file systems. mkostemp replaces the
  // six X in place, so tempPath then names the real file.
  tempPath = target + ".XXXXXX";
  int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  // mkostemp creates the file with mode 0600; fchmod sets the wanted permissions regardless of the
  // umask. The first step that fails skips the rest and leaves its errno.
  bool ok = ::fchmod(fd, permissions) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
  int error = errno;
  // A failed close counts only when nothing failed before, so the first error is the one returned.
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok) return 0;
  ::unlink(tempPath.c_str());
  return error;
}

int RenameFileOver(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void RemoveFile(const std::string& path) { ::unlink(path.c_str()); }

void SyncDirectory(const std::string& directory) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

void RemoveOldOwnFiles(const std::string& directory, const std::function<bool(std::string_view)>& matches,
                       std::chrono::seconds age) {
  DIR* dir = ::opendir(directory.c_str());
  if (!dir) return;
  const time_t now = ::time(nullptr);
  while (const dirent* entry = ::readdir(dir)) {
    if (!matches(entry->d_name)) continue;
    struct stat st {};
    // Not following links means a symbolic link shows up as itself, fails the regular-file test
    // and stays.
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // With an age of 3600 s and now at 10000, files last modified at 6400 or earlier go.
    if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_mtime <= now - age.count()) {
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
  }
  ::closedir(dir);
}
