#include "platform/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "platform/VqStream.h"

namespace {

[[noreturn]] void Fail(const std::string& path, int error) {
  throw EFileError("Cannot write file \"" + path + "\". " + std::strerror(error));
}

std::string ResolveLink(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// A save killed between writing and renaming leaves its temporary file behind (a copy of
// the file, passwords and all). The next save removes such files: only our own names beside
// the target (its name, a dot and six letters or digits), only regular files of this user,
// and only when unchanged for this long, since a save running in another process renames
// its file within seconds and must not lose it.
constexpr time_t kStaleTempAge = 10 * 60;

bool IsTempNameOf(std::string_view name, std::string_view target) {
  if (name.size() != target.size() + 7 || name.substr(0, target.size()) != target || name[target.size()] != '.') {
    return false;
  }
  for (char c : name.substr(target.size() + 1)) {
    bool letterOrDigit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!letterOrDigit) return false;
  }
  return true;
}

void RemoveStaleTempFiles(const std::string& directory, std::string_view targetName) {
  DIR* dir = ::opendir(directory.c_str());
  if (!dir) return;  // nothing is lost by leaving them: the save itself goes on
  const time_t now = ::time(nullptr);
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsTempNameOf(entry->d_name, targetName)) continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_mtime <= now - kStaleTempAge) {
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

void SyncDirectory(const std::string& directory) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // the rename is durable once the directory is; failure here loses nothing
  ::close(fd);
}

}  // namespace

void WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned permissions) {
  std::string target = ResolveLink(path);
  RemoveStaleTempFiles(DirectoryOf(target), std::string_view(target).substr(target.rfind('/') + 1));  // npos + 1 is 0
  std::string temp = target + ".XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) Fail(path, errno);
  bool ok = ::fchmod(fd, permissions) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
  int error = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    Fail(path, error);
  }
  SyncDirectory(DirectoryOf(target));
}

std::string AtomicWriteProblem(const std::string& path) {
  const std::string target = ResolveLink(path);
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "der Pfad ist ein Ordner";
  const std::string directory = DirectoryOf(target);
  if (::stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return "der Ordner \"" + directory + "\" existiert nicht";
  // The save writes a new file beside the old one and renames it over.
  if (::access(directory.c_str(), W_OK | X_OK) != 0)
    return "im Ordner \"" + directory + "\" darf nicht geschrieben werden";
  return {};
}
