#include "platform/VqStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
constexpr size_t kFileBufferSize = 64 * 1024;
}

std::string TVqStream::ReadToEnd() {
  std::string result;
  char chunk[8192];
  for (;;) {
    size_t n = Read(chunk, sizeof chunk);
    if (n == 0) break;
    result.append(chunk, n);
  }
  return result;
}

size_t TVqMemoryStream::Read(void* buffer, size_t count) {
  if (position_ >= data_.size()) return 0;
  size_t n = std::min(count, data_.size() - position_);
  std::memcpy(buffer, data_.data() + position_, n);
  position_ += n;
  return n;
}

void TVqMemoryStream::Write(const void* buffer, size_t count) {
  if (count == 0) return;
  if (position_ == data_.size()) {
    data_.append(static_cast<const char*>(buffer), count);
  } else {
    if (position_ + count > data_.size()) data_.resize(position_ + count);
    std::memcpy(data_.data() + position_, buffer, count);
  }
  position_ += count;
}

void TVqMemoryStream::SetPosition(int64_t position) {
  if (position < 0) position = 0;
  if (static_cast<size_t>(position) > data_.size()) position = static_cast<int64_t>(data_.size());
  position_ = static_cast<size_t>(position);
}

TVqFileStream::TVqFileStream(const std::string& path, Mode mode, unsigned permissions) : path_(path), mode_(mode) {
  int flags = mode == Mode::OpenRead ? O_RDONLY : (O_WRONLY | O_CREAT | O_TRUNC);
  fd_ = ::open(path.c_str(), flags | O_CLOEXEC, permissions);
  if (fd_ < 0) {
    throw EFileError("Cannot open file \"" + path + "\". " + std::strerror(errno));
  }
  if (mode == Mode::OpenRead) {
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd_);
      fd_ = -1;
      throw EFileError("Cannot open file \"" + path + "\". " + std::strerror(EISDIR));
    }
  }
}

TVqFileStream::~TVqFileStream() {
  if (fd_ < 0) return;
  try {
    Flush();
  } catch (...) {
    // A destructor cannot report; Close() is the way to learn about a failed flush.
  }
  ::close(fd_);
}

void TVqFileStream::Fail(const char* what) const {
  throw EFileError(std::string(what) + " \"" + path_ + "\". " + std::strerror(errno));
}

void TVqFileStream::FillReadBuffer() {
  buffer_.resize(kFileBufferSize);
  for (;;) {
    ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("Error reading file");
    buffer_.resize(static_cast<size_t>(n));
    filePosition_ += n;
    readOffset_ = 0;
    return;
  }
}

size_t TVqFileStream::Read(void* buffer, size_t count) {
  if (mode_ != Mode::OpenRead || fd_ < 0) return 0;
  auto* out = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < count) {
    if (readOffset_ >= buffer_.size()) {
      // Large reads bypass the buffer.
      if (count - done >= kFileBufferSize) {
        ssize_t n = ::read(fd_, out + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail("Error reading file");
        if (n == 0) break;
        filePosition_ += n;
        done += static_cast<size_t>(n);
        continue;
      }
      FillReadBuffer();
      if (buffer_.empty()) break;
    }
    size_t n = std::min(count - done, buffer_.size() - readOffset_);
    std::memcpy(out + done, buffer_.data() + readOffset_, n);
    readOffset_ += n;
    done += n;
  }
  return done;
}

void TVqFileStream::Write(const void* buffer, size_t count) {
  if (mode_ != Mode::Create || fd_ < 0) {
    errno = EBADF;
    Fail("Error writing file");
  }
  buffer_.append(static_cast<const char*>(buffer), count);
  if (buffer_.size() >= kFileBufferSize) Flush();
}

void TVqFileStream::Flush() {
  if (mode_ != Mode::Create || fd_ < 0) return;
  size_t done = 0;
  while (done < buffer_.size()) {
    ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      buffer_.clear();
      Fail("Error writing file");
    }
    done += static_cast<size_t>(n);
    filePosition_ += n;
  }
  buffer_.clear();
}

void TVqFileStream::Close() {
  if (fd_ < 0) return;
  Flush();
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) Fail("Error writing file");
}

int64_t TVqFileStream::Position() const {
  if (mode_ == Mode::OpenRead) {
    return filePosition_ - static_cast<int64_t>(buffer_.size() - readOffset_);
  }
  return filePosition_ + static_cast<int64_t>(buffer_.size());
}

void TVqFileStream::SetPosition(int64_t position) {
  if (fd_ < 0) return;
  if (mode_ == Mode::Create) Flush();
  off_t at = ::lseek(fd_, position, SEEK_SET);
  if (at < 0) Fail("Error seeking file");
  filePosition_ = at;
  buffer_.clear();
  readOffset_ = 0;
}

int64_t TVqFileStream::Size() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
  int64_t size = st.st_size;
  if (mode_ == Mode::Create) size = std::max<int64_t>(size, Position());
  return size;
}
