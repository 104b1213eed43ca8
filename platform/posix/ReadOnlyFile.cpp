/*
 * Opens a path for reading only if it is a regular file, and otherwise reports an errno or the
 * kind of object found there. OpenRegular must succeed before Read, because it sets the descriptor
 * that Read uses and the destructor closes.
 */
#include "platform/ReadOnlyFile.h"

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

TReadOnlyFile::~TReadOnlyFile() {
  if (handle_ >= 0) ::close(handle_);
}

TFileOpened TReadOnlyFile::OpenRegular(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {.error = errno};
  if (!S_ISREG(st.st_mode)) return {.kind = KindOf(st.st_mode)};
  // O_NONBLOCK keeps open from hanging if the path has become a FIFO since the stat above.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {.error = errno};
  // Checked again on the descriptor itself, since the path may have come to name something else
  // between stat and open.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return {.kind = S_ISREG(st.st_mode) ? TFileKind::Other : KindOf(st.st_mode)};
  }
  handle_ = fd;
  size_ = static_cast<int64_t>(st.st_size);
  return {};
}

TFileRead TReadOnlyFile::Read(char* buffer, size_t size) {
  for (;;) {
    const ssize_t n = ::read(handle_, buffer, size);
    if (n >= 0) return {.bytes = static_cast<size_t>(n)};
    if (errno != EINTR) return {.error = errno};
  }
}
