#include "message/HeaderFolding.h"

#include "coders/DataLines.h"
#include "platform/AsciiText.h"

namespace {

constexpr std::string_view kBreakText = "\r\n ";

bool IsBreakChar(char c) { return c == ' ' || c == '\t' || c == ','; }

}  // namespace

std::string WrapHeaderLine(std::string_view line, size_t width) {
  // Positions are 1-based: position p is line[p - 1].
  const size_t n = line.size();
  std::string result;
  result.reserve(n + n / 16);
  size_t pos = 1, col = 1, lineStart = 1, breakPos = 0;
  bool inQuote = false, existingBreak = false;
  // Inside an encoded word ("=?charset?Q?a,b?=") a comma or a double quote is text: a
  // break there would tear the word apart. Its four question marks come after "=", after
  // the charset, after the letter and before the closing "=".
  bool inEncodedWord = false;
  int questionMarks = 0;
  while (pos <= n) {
    char c = line[pos - 1];
    if (!inEncodedWord && c == '=' && pos < n && line[pos] == '?') {
      inEncodedWord = true;
      questionMarks = 0;
    } else if (inEncodedWord && c == '?') {
      inEncodedWord = ++questionMarks < 4;
    } else if (c == ' ' || c == '\t') {
      inEncodedWord = false;
    }
    if (c == '\r' && !inQuote) {
      if (SameTextAscii(line.substr(pos - 1, kBreakText.size()), kBreakText)) {
        existingBreak = true;
        pos += kBreakText.size() - 1;
        breakPos = pos;
      }
    } else if (IsBreakChar(c) && !inQuote && !(c == ',' && inEncodedWord)) {
      breakPos = pos;
    } else if (c == '"' && !inEncodedWord) {
      inQuote = !inQuote;
    } else if (c == '\\' && inQuote && pos < n) {
      // An escaped character is text: an escaped quote must not end the quoted section,
      // or a break inside it would change the value.
      ++pos;
      ++col;
    }
    ++pos;
    ++col;
    if (!inQuote && (existingBreak || (col > width && breakPos > lineStart))) {
      result.append(line.substr(lineStart - 1, breakPos - lineStart + 1));
      bool newLine = existingBreak;
      if (c != '"') {
        while (pos <= n && (IsBreakChar(line[pos - 1]) || line[pos - 1] == '\r' || line[pos - 1] == '\n')) ++pos;
        if (!existingBreak && pos < n) {
          result.append(kBreakText);
          newLine = true;
        }
      }
      // Count what the new line really holds: its leading blank and the blanks skipped
      // above. Without a new line the line goes on and so does its column.
      if (newLine) col = pos - breakPos + 1;
      lineStart = ++breakPos;
      existingBreak = false;
    }
  }
  if (lineStart <= n) result.append(line.substr(lineStart - 1));
  return result;
}

std::vector<std::string> FoldLine(std::string_view line, size_t width) {
  // Most header lines are short: nothing to wrap or split, only blanks at the end to trim.
  if (!line.empty() && line.size() < width && FindLineEnd(line) == std::string_view::npos)
    return {std::string(TrimRightView(line))};
  std::string wrapped = WrapHeaderLine(line, width);
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start < wrapped.size()) {
    size_t end = FindLineEnd(wrapped, start);
    if (end == std::string::npos) end = wrapped.size();
    pieces.emplace_back(TrimRightView(std::string_view(wrapped).substr(start, end - start)));
    if (end == wrapped.size()) break;
    bool crlf = wrapped[end] == '\r' && end + 1 < wrapped.size() && wrapped[end + 1] == '\n';
    start = end + (crlf ? 2 : 1);
  }
  return pieces;
}
