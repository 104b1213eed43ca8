/*
 * Implements byte streams over a string in memory and over a file. The file stream has one buffer
 * whose role is fixed by the mode: read-ahead when reading, bytes not yet written when creating.
 * filePosition_ follows the handle, so the caller's own position is derived from it and the
 * buffer. Written bytes may wait in the buffer until it fills or until a flush, seek, close or
 * destruction, so a write error can surface later than the Write that caused it.
 */
#include "platform/VqStream.h"

#include <algorithm>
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
    // Overwriting grows the data only when it runs past the end: 4 bytes written at position 8 of
    // 10 give 12.
    if (position_ + count > data_.size()) data_.resize(position_ + count);
    std::memcpy(data_.data() + position_, buffer, count);
  }
  position_ += count;
}

void TVqMemoryStream::SetPosition(int64_t position) {
  if (position < 0) position = 0;
  // Clamping keeps position_ within the data, which Write relies on when it chooses between
  // appending and overwriting.
  if (static_cast<size_t>(position) > data_.size()) position = static_cast<int64_t>(data_.size());
  position_ = static_cast<size_t>(position);
}

TVqFileStream::TVqFileStream(const std::string& path, Mode mode, unsigned permissions) : path_(path), mode_(mode) {
  const int error = mode == Mode::OpenRead ? file_.OpenForReading(path) : file_.Create(path, permissions);
  if (error != 0) throw EFileError("Cannot open file \"" + path + "\". " + std::strerror(error));
}

TVqFileStream::~TVqFileStream() {
  if (!file_.IsOpen()) return;
  try {
    Flush();
  } catch (...) {
    // A destructor cannot report; Close() is the way to learn about a failed flush.
  }
}

void TVqFileStream::Fail(const char* what, int error) const {
  throw EFileError(std::string(what) + " \"" + path_ + "\". " + std::strerror(error));
}

void TVqFileStream::FillReadBuffer() {
  buffer_.resize(kFileBufferSize);
  const TFileTransfer got = file_.Read(buffer_.data(), buffer_.size());
  if (got.error != 0) Fail("Error reading file", got.error);
  // Shrinking to what arrived leaves the buffer empty at the end of the file, which is how Read
  // recognises it.
  buffer_.resize(got.bytes);
  filePosition_ += static_cast<int64_t>(got.bytes);
  readOffset_ = 0;
}

size_t TVqFileStream::Read(void* buffer, size_t count) {
  if (mode_ != Mode::OpenRead || !file_.IsOpen()) return 0;
  auto* out = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < count) {
    if (readOffset_ >= buffer_.size()) {
      // Large reads bypass the buffer.
      if (count - done >= kFileBufferSize) {
        // The buffer is used up at this point, so the handle stands exactly where the caller is
        // and can be read directly.
        const TFileTransfer got = file_.Read(out + done, count - done);
        if (got.error != 0) Fail("Error reading file", got.error);
        if (got.bytes == 0) break;
        filePosition_ += static_cast<int64_t>(got.bytes);
        done += got.bytes;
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
  if (mode_ != Mode::Create || !file_.IsOpen()) Fail("Error writing file", EBADF);
  buffer_.append(static_cast<const char*>(buffer), count);
  if (buffer_.size() >= kFileBufferSize) Flush();
}

void TVqFileStream::Flush() {
  if (mode_ != Mode::Create || !file_.IsOpen()) return;
  size_t done = 0;
  while (done < buffer_.size()) {
    const TFileTransfer put = file_.Write(buffer_.data() + done, buffer_.size() - done);
    if (put.error != 0) {
      // Dropping the pending bytes keeps a later flush, such as the destructor's, from writing the
      // part that already went out a second time.
      buffer_.clear();
      Fail("Error writing file", put.error);
    }
    done += put.bytes;
    filePosition_ += static_cast<int64_t>(put.bytes);
  }
  buffer_.clear();
}

void TVqFileStream::Close() {
  if (!file_.IsOpen()) return;
  Flush();
  if (const int error = file_.Close(); error != 0) Fail("Error writing file", error);
}

int64_t TVqFileStream::Position() const {
  if (mode_ == Mode::OpenRead) {
    // The handle is ahead by the unread part: with 65536 bytes buffered and 100 consumed, 65536 -
    // 65436 gives 100.
    return filePosition_ - static_cast<int64_t>(buffer_.size() - readOffset_);
  }
  return filePosition_ + static_cast<int64_t>(buffer_.size());
}

void TVqFileStream::SetPosition(int64_t position) {
  if (!file_.IsOpen()) return;
  // Pending bytes belong at the old position, so they must go out before the handle moves.
  if (mode_ == Mode::Create) Flush();
  if (const int error = file_.Seek(position); error != 0) Fail("Error seeking file", error);
  filePosition_ = position;
  // Read-ahead from the old position would otherwise be handed out as if it came from the new one.
  buffer_.clear();
  readOffset_ = 0;
}

int64_t TVqFileStream::Size() const {
  int64_t size = file_.Size();
  // Pending bytes may reach past the end of the file on disk; after a seek backwards the file's
  // own size can be the larger, hence the maximum.
  if (mode_ == Mode::Create) size = std::max<int64_t>(size, Position());
  return size;
}
