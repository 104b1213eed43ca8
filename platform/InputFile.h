#pragma once
// Files the user names as input (mail text, lists, parameter file, attachments) are read
// only when they are regular files, and text files only up to a size no real list reaches:
// a device, a FIFO or a runaway file must neither hang a run nor exhaust its memory.
#include <cstdint>
#include <string>

#include "platform/FileHandle.h"
#include "platform/VqStream.h"  // EFileError

// 64 MiB: far above any mail text or address list, far below what endangers memory.
constexpr int64_t kMaxInputTextBytes = int64_t{64} << 20;

// An input file was refused; the message names the file, the reason and the remedy (German).
class EInputFileRefused : public EFileError {
 public:
  using EFileError::EFileError;
};

// All bytes of a regular file of at most kMaxInputTextBytes. Never blocks on a FIFO.
// Throws EInputFileRefused for anything else, EFileError when the file cannot be read.
std::string ReadInputTextBytes(const std::string& path);
// The same file read piece by piece, under the same rules, for a list that need not be held
// whole: the constructor opens it (EInputFileRefused, EFileError), Read gives up to `size`
// bytes, 0 at the end, and refuses the file once more than kMaxInputTextBytes came.
class TInputFileReader {
 public:
  explicit TInputFileReader(const std::string& path);
  size_t Read(char* buffer, size_t size);

 private:
  std::string path_;
  TFileHandle file_;
  int64_t total_ = 0;
};

// Throws EInputFileRefused unless the path is a regular file whose size is what it holds
// (pseudo files such as those under /proc report 0 and still have content). Never blocks.
void CheckAttachmentSource(const std::string& path);
