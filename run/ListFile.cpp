/*
 * Cuts a file into lines from a buffer that is refilled in portions. NextRawLine finds the breaks
 * and counts lines; NextEntry trims, skips blanks and converts to UTF-8, while ListFileIsUtf8
 * checks the raw bytes.
 */
#include "run/ListFile.h"

#include <string_view>

#include "platform/AsciiText.h"
#include "platform/Utf8.h"

namespace {

constexpr size_t kReadPortion = 64 * 1024;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

TListFile::TListFile(const std::string& path, bool utf8) : reader_(path), utf8_(utf8) {}

bool TListFile::NextRawLine(std::string& line) {
  for (size_t searched = pos_;;) {
    // With "a\r" at the end of one portion and "\nb" in the next, the LF is seen only after the
    // refill, so the flag waits until a byte is there.
    if (skipLf_ && pos_ < buffer_.size()) {
      if (buffer_[pos_] == '\n') ++pos_;
      skipLf_ = false;
      searched = pos_;
    }
    const size_t end = buffer_.find_first_of("\r\n", searched);
    if (end != std::string::npos) {
      line.assign(buffer_, pos_, end - pos_);
      skipLf_ = buffer_[end] == '\r';
      pos_ = end + 1;
      break;
    }
    if (atEnd_) {
      // A break at the very end adds no empty line.
      if (pos_ >= buffer_.size()) return false;
      line.assign(buffer_, pos_);
      pos_ = buffer_.size();
      break;
    }
    // Only the unfinished line is kept, and the search resumes at the new bytes; a line longer
    // than a portion makes the buffer grow.
    buffer_.erase(0, pos_);
    pos_ = 0;
    searched = buffer_.size();
    buffer_.resize(searched + kReadPortion);
    const size_t got = reader_.Read(buffer_.data() + searched, kReadPortion);
    buffer_.resize(searched + got);
    // A short read is not the end; only an empty one is.
    atEnd_ = got == 0;
  }
  // Blank lines count too, so LineNumber matches the file.
  if (++lineNumber_ == 1 && std::string_view(line).substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    line.erase(0, kByteOrderMark.size());
  }
  return true;
}

bool TListFile::NextEntry(std::string& entry) {
  std::string line;
  while (NextRawLine(line)) {
    const std::string_view trimmed = TrimView(line);
    if (trimmed.empty()) continue;
    entry = utf8_ ? std::string(trimmed) : Windows1252ToUtf8(trimmed);
    return true;
  }
  return false;
}

bool ListFileIsUtf8(const std::string& path) {
  TListFile file(path, true);
  std::string line;
  while (file.NextRawLine(line))
    if (!IsValidUtf8(line)) return false;
  return true;
}
