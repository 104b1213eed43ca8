/*
 * Trims mail text and compares it without regard to ASCII case. The view functions copy nothing:
 * their result points into the caller's text and is valid only while that text lives and stays
 * unchanged.
 */
#include "message/TextRoutines.h"

std::string_view TrimLeftView(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && IsTrimmable(text[start])) ++start;
  return text.substr(start);
}

std::string_view TrimRightView(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && IsTrimmable(text[end - 1])) --end;
  return text.substr(0, end);
}

std::string_view TrimView(std::string_view text) { return TrimRightView(TrimLeftView(text)); }

void TrimRightInPlace(std::string& text) {
  while (!text.empty() && IsTrimmable(text.back())) text.pop_back();
}

// Only A to Z change. Other bytes, including those of multi-byte characters, pass through, so
// folding never alters the length that SameText compares first.
char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

std::string LowerCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = LowerChar(c);
  return result;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerChar(a[i]) != LowerChar(b[i])) return false;
  }
  return true;
}

bool StartsWithText(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}
