#include "platform/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "ein Verzeichnis";
  if (S_ISFIFO(mode)) return "eine Pipe (FIFO)";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "eine Gerätedatei";
  if (S_ISSOCK(mode)) return "ein Socket";
  return "keine gewöhnliche Datei";
}

[[noreturn]] void RefuseKind(const std::string& path, mode_t mode) {
  throw EInputFileRefused("Die Datei \"" + path + "\" ist " + KindOf(mode) +
                          " und kann nicht gelesen werden. Bitte eine gewöhnliche Datei angeben.");
}

[[noreturn]] void FailOn(const std::string& path) {
  throw EFileError("Cannot open file \"" + path + "\". " + std::strerror(errno));
}

// Closes the descriptor on every way out.
class TDescriptor {
 public:
  explicit TDescriptor(int fd) : fd_(fd) {}
  ~TDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// The path is looked at before it is opened, so that no device is opened at all, and
// opened without blocking, so that a FIFO put in its place meanwhile cannot hang the run;
// the open file is checked again.
int OpenRegularFile(const std::string& path, struct stat& st) {
  if (::stat(path.c_str(), &st) != 0) FailOn(path);
  if (!S_ISREG(st.st_mode)) RefuseKind(path, st.st_mode);
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) FailOn(path);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    RefuseKind(path, st.st_mode);
  }
  return fd;
}

std::string TooLarge(const std::string& path, int64_t size) {
  return "Die Datei \"" + path + "\" ist mit " + std::to_string(size) + " Bytes zu groß: erlaubt sind höchstens " +
         std::to_string(kMaxInputTextBytes) + " Bytes (64 MiB). Bitte eine kleinere Datei angeben.";
}

}  // namespace

std::string ReadInputTextBytes(const std::string& path) {
  struct stat st {};
  TDescriptor file(OpenRegularFile(path, st));
  if (st.st_size > kMaxInputTextBytes) throw EInputFileRefused(TooLarge(path, st.st_size));
  // The size is a hint only: the file may grow while it is read, a pseudo file reports 0.
  std::string bytes;
  bytes.resize(static_cast<size_t>(st.st_size) + 1);
  size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      if (static_cast<int64_t>(filled) > kMaxInputTextBytes) {
        throw EInputFileRefused(TooLarge(path, static_cast<int64_t>(filled)));
      }
      bytes.resize(std::min<size_t>(bytes.size() * 2 + 4096, static_cast<size_t>(kMaxInputTextBytes) + 1));
    }
    ssize_t n = ::read(file.Get(), bytes.data() + filled, bytes.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EFileError("Error reading file \"" + path + "\". " + std::strerror(errno));
    if (n == 0) break;
    filled += static_cast<size_t>(n);
  }
  bytes.resize(filled);
  return bytes;
}

void CheckAttachmentSource(const std::string& path) {
  struct stat st {};
  TDescriptor file(OpenRegularFile(path, st));
  if (st.st_size != 0) return;
  char probe;
  ssize_t n;
  do {
    n = ::read(file.Get(), &probe, 1);
  } while (n < 0 && errno == EINTR);
  if (n > 0) {
    throw EInputFileRefused("Die Datei \"" + path +
                            "\" meldet die Größe 0, enthält aber Daten (eine Systemdatei wie unter /proc) und "
                            "kann nicht angehängt werden. Bitte ihren Inhalt zuerst in eine gewöhnliche Datei "
                            "kopieren.");
  }
}
