#pragma once
// Reading whole files: raw bytes, and text files split into lines.
#include <string>
#include <string_view>
#include <vector>

#include "platform/VqStream.h"  // EFileError

// All bytes of the file; throws EFileError when it cannot be opened or read.
std::string ReadFileBytes(const std::string& path);

// Calls visit(line) for every line of the text, without copying: lines end at CR LF, LF
// or CR; a break at the very end adds no empty line.
template <class Visit>
void ForEachLine(std::string_view text, Visit&& visit) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    visit(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) visit(text.substr(start));
}
std::vector<std::string> SplitLines(std::string_view text);

// The text of an input file (mail text, list, parameter file) in UTF-8: a leading UTF-8
// byte-order mark is dropped, valid UTF-8 is kept, anything else is read as Windows-1252.
// Only regular files up to kMaxInputTextBytes are read (EInputFileRefused); other
// failures throw EFileError.
std::string ReadInputText(const std::string& path);
// The same text split into lines.
std::vector<std::string> ReadTextFileLines(const std::string& path);
// The conversion of ReadInputText for text already read; also the reading of the
// command line, so that a parameter means the same there and in a parameter file.
std::string InputTextToUtf8(std::string_view bytes);
