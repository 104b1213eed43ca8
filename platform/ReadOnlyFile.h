#pragma once
// A file opened for reading on this system (InputFile.h holds the rules on what may be read).
#include <cstddef>
#include <cstdint>
#include <string>

enum class TFileKind { Regular, Directory, Fifo, Device, Socket, Other };

struct TFileOpened {
  int error = 0;                        // errno value when the path could not be examined or opened
  TFileKind kind = TFileKind::Regular;  // what the path is; the file stays closed unless Regular
};

struct TFileRead {
  size_t bytes = 0;  // 0 at the end of the file
  int error = 0;     // errno value
};

class TReadOnlyFile {
 public:
  TReadOnlyFile() = default;
  ~TReadOnlyFile();
  TReadOnlyFile(const TReadOnlyFile&) = delete;
  TReadOnlyFile& operator=(const TReadOnlyFile&) = delete;

  // Opens only a regular file: the path is looked at before it is opened, so that no device is
  // opened at all, and opened without blocking, so that a FIFO put in its place meanwhile
  // cannot hang the caller; the open file is looked at again.
  TFileOpened OpenRegular(const std::string& path);
  // The size the open file reports.
  int64_t Size() const { return size_; }
  TFileRead Read(char* buffer, size_t size);

 private:
  int handle_ = -1;
  int64_t size_ = 0;
};
