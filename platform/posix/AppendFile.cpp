/*
 * Appends the bytes to a file, created if missing, and returns 0 or the errno of the call that
 * failed.
 */
#include "platform/AppendFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

int AppendToFile(const std::string& path, std::string_view bytes, unsigned permissions) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, permissions);
  if (fd < 0) return errno;
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, since close may overwrite errno.
      int error = errno;
      ::close(fd);
      return error;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return ::close(fd) == 0 ? 0 : errno;
}
