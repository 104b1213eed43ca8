/*
 * Cuts each given line at its inner line breaks and hands every piece to AddDataLine, which
 * doubles a leading dot, so pieces after a break are stuffed too.
 */
#include "message/MessageOutput.h"

namespace {

void AddDataLine(std::vector<std::string>& result, std::string_view line) {
  std::string& added = result.emplace_back();
  if (!line.empty() && line.front() == '.') added = ".";
  added += line;
}

}  // namespace

std::vector<std::string> DataLines(const std::vector<std::string>& lines) {
  std::vector<std::string> result;
  result.reserve(lines.size());
  for (std::string_view line : lines) {
    size_t start = 0;
    for (size_t end = line.find_first_of("\r\n"); end != std::string_view::npos;
         end = line.find_first_of("\r\n", start)) {
      AddDataLine(result, line.substr(start, end - start));
      const bool crlf = line[end] == '\r' && end + 1 < line.size() && line[end + 1] == '\n';
      start = end + (crlf ? 2 : 1);
    }
    // The rest is added even when empty: "a\r\n" gives "a" and "", and an empty line stays one
    // line.
    AddDataLine(result, line.substr(start));
  }
  return result;
}
