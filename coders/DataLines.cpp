/*
 * Splits texts into lines ready for SMTP data: DataLines hands each text to AppendDataLines, which
 * finds the breaks with FindLineEnd and stores each piece through AddDataLine.
 */
#include "coders/DataLines.h"

namespace {

void AddDataLine(std::vector<std::string>& lines, std::string_view line) {
  std::string& added = lines.emplace_back();
  if (!line.empty() && line.front() == '.') added = ".";
  added += line;
}

}  // namespace

size_t FindLineEnd(std::string_view text, size_t from) {
  for (size_t i = from; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') return i;
  }
  return std::string_view::npos;
}

void AppendDataLines(std::string_view text, std::vector<std::string>& lines) {
  size_t start = 0;
  for (size_t end = FindLineEnd(text); end != std::string_view::npos; end = FindLineEnd(text, start)) {
    AddDataLine(lines, text.substr(start, end - start));
    const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    start = end + (crlf ? 2 : 1);
  }
  // The rest after the last break is always added, so "a\r\n" gives "a" and an empty line, and an
  // empty text gives one empty line.
  AddDataLine(lines, text.substr(start));
}

std::vector<std::string> DataLines(const std::vector<std::string>& texts) {
  std::vector<std::string> lines;
  lines.reserve(texts.size());
  for (std::string_view text : texts) AppendDataLines(text, lines);
  return lines;
}
