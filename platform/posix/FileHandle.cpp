/*
 * Wraps one file descriptor behind calls that report an errno value instead of throwing. One of
 * the opening methods fills handle_, reads, writes and seeks then work on it, and Close or the
 * destructor gives it back. Opening overwrites handle_, so a handle in use must be closed first.
 */
#include "platform/FileHandle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

TFileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return TFileKind::Regular;
  if (S_ISDIR(mode)) return TFileKind::Directory;
  if (S_ISFIFO(mode)) return TFileKind::Fifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return TFileKind::Device;
  if (S_ISSOCK(mode)) return TFileKind::Socket;
  return TFileKind::Other;
}

}  // namespace

TFileHandle::~TFileHandle() { Close(); }

TFileOpened TFileHandle::OpenRegular(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {.error = errno};
  if (!S_ISREG(st.st_mode)) return {.kind = KindOf(st.st_mode)};
  // The path may have changed since stat: O_NONBLOCK keeps a FIFO put there from blocking the
  // open, and O_NOCTTY keeps a terminal from becoming the controlling one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {.error = errno};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    // If fstat itself failed, st still holds the regular file seen by stat, so Other is reported
    // rather than a misleading Regular.
    return {.kind = S_ISREG(st.st_mode) ? TFileKind::Other : KindOf(st.st_mode)};
  }
  handle_ = fd;
  return {};
}

int TFileHandle::OpenForReading(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st {};
  // A directory opens for reading without complaint and would fail only at the first read, so it
  // is turned away here.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return EISDIR;
  }
  handle_ = fd;
  return 0;
}

int TFileHandle::Create(const std::string& path, unsigned permissions) {
  handle_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, permissions);
  return handle_ < 0 ? errno : 0;
}

TFileTransfer TFileHandle::Read(char* buffer, size_t size) {
  for (;;) {
    const ssize_t n = ::read(handle_, buffer, size);
    // Fewer bytes than asked for is no error, and 0 for a non-empty buffer means the end of the
    // file.
    if (n >= 0) return {.bytes = static_cast<size_t>(n)};
    if (errno != EINTR) return {.error = errno};
  }
}

TFileTransfer TFileHandle::Write(const char* buffer, size_t size) {
  for (;;) {
    const ssize_t n = ::write(handle_, buffer, size);
    if (n >= 0) return {.bytes = static_cast<size_t>(n)};
    if (errno != EINTR) return {.error = errno};
  }
}

int TFileHandle::Seek(int64_t position) { return ::lseek(handle_, position, SEEK_SET) < 0 ? errno : 0; }

int64_t TFileHandle::Size() const {
  struct stat st {};
  // Without an open file or on a failed fstat the size is 0, the same as for an empty file.
  if (handle_ < 0 || ::fstat(handle_, &st) != 0) return 0;
  return static_cast<int64_t>(st.st_size);
}

int TFileHandle::Close() {
  if (handle_ < 0) return 0;
  const int fd = handle_;
  // Forgotten before the close, so that a second Close does nothing even when this one fails.
  handle_ = -1;
  return ::close(fd) == 0 ? 0 : errno;
}
