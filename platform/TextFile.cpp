#include "platform/TextFile.h"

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
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::string InputTextToUtf8(std::string_view bytes) {
  if (bytes.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) {
    bytes.remove_prefix(kUtf8ByteOrderMark.size());
  }
  return TextFileToUtf8(bytes);
}

std::vector<std::string> ReadTextFileLines(const std::string& path) {
  return SplitLines(InputTextToUtf8(ReadFileBytes(path)));
}
