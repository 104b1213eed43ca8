/*
 * Reads whole files, either as raw bytes through a stream or as text that is converted to UTF-8
 * before it is split into lines.
 */
#include "platform/TextFile.h"

#include "platform/InputFile.h"
#include "platform/Utf8.h"
#include "platform/VqStream.h"

namespace {
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
}

std::string ReadFileBytes(const std::string& path) {
  TVqFileStream file(path, TVqFileStream::Mode::OpenRead);
  return file.ReadToEnd();
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  ForEachLine(text, [&lines](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

std::string InputTextToUtf8(std::string_view bytes) {
  // The mark has to go before the conversion: it is valid UTF-8 itself and would otherwise stay as
  // U+FEFF at the start of the first line.
  if (bytes.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) {
    bytes.remove_prefix(kUtf8ByteOrderMark.size());
  }
  return TextFileToUtf8(bytes);
}

std::string ReadInputText(const std::string& path) { return InputTextToUtf8(ReadInputTextBytes(path)); }

std::vector<std::string> ReadTextFileLines(const std::string& path) { return SplitLines(ReadInputText(path)); }
