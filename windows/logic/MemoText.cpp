/*
 * Joins lines into a text and splits it again; lines that hold no '\n' themselves come back
 * unchanged.
 */
#include "windows/logic/MemoText.h"

std::vector<std::string> MemoLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  while (start < text.size()) {
    const std::string::size_type end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string MemoText(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  // The empty last line needs a break of its own: {"a", ""} becomes "a\n\n", which MemoLines
  // splits back into both lines.
  if (!lines.empty() && lines.back().empty()) text += '\n';
  return text;
}
