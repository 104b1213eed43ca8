#pragma once
// Byte streams: the common ground of the encoders, the message writer and the
// connection. A stream reads and writes raw bytes; positions are 64-bit.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/FileHandle.h"
#include "platform/VqException.h"

// A file could not be opened, read or written; the message names the path and the system's reason.
class EFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TVqStream {
 public:
  virtual ~TVqStream() = default;
  // Reads up to count bytes; returns how many were read (0 at the end).
  virtual size_t Read(void* buffer, size_t count) = 0;
  // Writes all count bytes or throws.
  virtual void Write(const void* buffer, size_t count) = 0;
  virtual int64_t Position() const = 0;
  // Streams that cannot seek throw EVqException.
  virtual void SetPosition(int64_t position) = 0;
  virtual int64_t Size() const = 0;

  void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
  // Reads everything from the current position to the end.
  std::string ReadToEnd();
};

// A growable stream in memory.
class TVqMemoryStream final : public TVqStream {
 public:
  TVqMemoryStream() = default;
  explicit TVqMemoryStream(std::string bytes) : data_(std::move(bytes)) {}
  size_t Read(void* buffer, size_t count) override;
  void Write(const void* buffer, size_t count) override;
  int64_t Position() const override { return static_cast<int64_t>(position_); }
  void SetPosition(int64_t position) override;
  int64_t Size() const override { return static_cast<int64_t>(data_.size()); }

  const std::string& Bytes() const { return data_; }
  void Clear() {
    data_.clear();
    position_ = 0;
  }

 private:
  std::string data_;
  size_t position_ = 0;
};

// A buffered file stream. Open for reading only, or create (truncate) for writing.
class TVqFileStream final : public TVqStream {
 public:
  enum class Mode { OpenRead, Create };
  // Create makes the file with the given permission bits (subject to the umask).
  TVqFileStream(const std::string& path, Mode mode, unsigned permissions = 0644);
  ~TVqFileStream() override;
  TVqFileStream(const TVqFileStream&) = delete;
  TVqFileStream& operator=(const TVqFileStream&) = delete;

  size_t Read(void* buffer, size_t count) override;
  void Write(const void* buffer, size_t count) override;
  int64_t Position() const override;
  void SetPosition(int64_t position) override;
  int64_t Size() const override;
  // Writes out what is buffered; throws on failure. Close() flushes and closes.
  void Flush();
  void Close();
  const std::string& Path() const { return path_; }

 private:
  void FillReadBuffer();
  [[noreturn]] void Fail(const char* what, int error) const;

  std::string path_;
  Mode mode_;
  TFileHandle file_;
  std::string buffer_;        // read-ahead or pending writes
  size_t readOffset_ = 0;     // next unread byte in buffer_ (reading)
  int64_t filePosition_ = 0;  // position of the handle
};
