#pragma once
// A list file (recipients) read one line at a time, so that a long list is never held
// whole: its text as ReadInputText gives it (TextFile.h: a UTF-8 byte-order mark dropped,
// valid UTF-8 kept, anything else read as Windows-1252), cut into lines at CR LF, LF or CR.
#include <cstddef>
#include <string>

#include "platform/InputFile.h"

class TListFile {
 public:
  // Opens the file under the rules of input files (EInputFileRefused, EFileError). utf8:
  // whether its text is UTF-8 (ListFileIsUtf8), else it is read as Windows-1252.
  TListFile(const std::string& path, bool utf8);

  // The list's next entry: the next line that is not empty once blanks and control
  // characters are trimmed from both ends, trimmed. False after the last.
  bool NextEntry(std::string& entry);
  // The number of the line NextEntry gave last, counted from 1.
  size_t LineNumber() const { return lineNumber_; }

 private:
  friend bool ListFileIsUtf8(const std::string& path);
  // The next line's bytes as they stand in the file (the byte-order mark dropped).
  bool NextRawLine(std::string& line);

  TInputFileReader reader_;
  bool utf8_;
  std::string buffer_;
  size_t pos_ = 0;
  bool atEnd_ = false;
  bool skipLf_ = false;  // the last line ended at a CR: an LF right after it belongs to that break
  size_t lineNumber_ = 0;
};

// Whether the whole text of the file is valid UTF-8; read piece by piece. Line breaks never
// fall inside a UTF-8 sequence, so the text is valid exactly when every line is.
bool ListFileIsUtf8(const std::string& path);
