#include "coders/DataLines.h"

namespace {

void AddDataLine(std::vector<std::string>& lines, std::string_view line) {
  std::string& added = lines.emplace_back();
  if (!line.empty() && line.front() == '.') added = ".";
  added += line;
}

}  // namespace

void AppendDataLines(std::string_view text, std::vector<std::string>& lines) {
  size_t start = 0;
  for (size_t end = text.find_first_of("\r\n"); end != std::string_view::npos;
       end = text.find_first_of("\r\n", start)) {
    AddDataLine(lines, text.substr(start, end - start));
    const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    start = end + (crlf ? 2 : 1);
  }
  AddDataLine(lines, text.substr(start));
}

std::vector<std::string> DataLines(const std::vector<std::string>& texts) {
  std::vector<std::string> lines;
  lines.reserve(texts.size());
  for (std::string_view text : texts) AppendDataLines(text, lines);
  return lines;
}
