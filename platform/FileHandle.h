#pragma once
// A file opened by path on this system, closed with the object. It only carries out: the
// rules on what may be read (InputFile.h) and the buffering (VqStream.h) are the callers'.
// Errors are errno values, 0 is success.
#include <cstddef>
#include <cstdint>
#include <string>

enum class TFileKind { Regular, Directory, Fifo, Device, Socket, Other };

struct TFileOpened {
  int error = 0;                        // the path could not be examined or opened
  TFileKind kind = TFileKind::Regular;  // what the path is; the file stays closed unless Regular
};

struct TFileTransfer {
  size_t bytes = 0;  // reading: 0 at the end of the file
  int error = 0;
};

class TFileHandle {
 public:
  TFileHandle() = default;
  ~TFileHandle();
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;

  // Opens only a regular file for reading: the path is looked at before it is opened, so that
  // no device is opened at all, and opened without blocking, so that a FIFO put in its place
  // meanwhile cannot hang the caller; the open file is looked at again.
  TFileOpened OpenRegular(const std::string& path);
  // Opens for reading; a folder gives EISDIR.
  int OpenForReading(const std::string& path);
  // Creates the file or empties it, with the permission bits (subject to the umask).
  int Create(const std::string& path, unsigned permissions);

  bool IsOpen() const { return handle_ >= 0; }
  // Reads up to `size` bytes.
  TFileTransfer Read(char* buffer, size_t size);
  // Writes up to `size` bytes, at least one unless it fails.
  TFileTransfer Write(const char* buffer, size_t size);
  int Seek(int64_t position);
  // The size the file reports now; 0 when it cannot tell.
  int64_t Size() const;
  int Close();

 private:
  int handle_ = -1;
};
