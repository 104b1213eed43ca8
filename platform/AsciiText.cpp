/*
 * Compares, trims and converts text byte by byte, without the C library's locale-dependent
 * routines. Comparison folds both sides to upper case, and the equality and prefix tests build on
 * it after checking the lengths. Trimming gives views into the caller's text, which must outlive
 * them.
 */
#include "platform/AsciiText.h"

#include <algorithm>
#include <charconv>

namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string UpperCaseAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = UpperAscii(c);
  return result;
}

std::string LowerCaseAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = LowerAscii(c);
  return result;
}

std::string_view TrimLeftView(std::string_view text, BlankTest isBlank) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view TrimRightView(std::string_view text, BlankTest isBlank) {
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view TrimView(std::string_view text, BlankTest isBlank) {
  return TrimRightView(TrimLeftView(text, isBlank), isBlank);
}

int CompareTextAscii(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Unsigned, so that bytes from 0x80 up sort after ASCII even where char is signed. With
    // letters folded to upper case, '_' (0x5F) sorts after 'b' (0x42).
    auto ca = static_cast<unsigned char>(UpperAscii(a[i]));
    auto cb = static_cast<unsigned char>(UpperAscii(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  // After equal beginnings the shorter text comes first: "ab" before "ABC".
  return a.size() < b.size() ? -1 : 1;
}

bool SameTextAscii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareTextAscii(a, b) == 0;
}

bool StartsWithTextAscii(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameTextAscii(text.substr(0, prefix.size()), prefix);
}

bool ContainsTextAscii(std::string_view text, std::string_view part) {
  return UpperCaseAscii(text).find(UpperCaseAscii(part)) != std::string::npos;
}

int32_t TextToInt(const std::string& text, int32_t defaultValue) {
  int32_t value = 0;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  // from_chars takes a minus but no plus, so a plus is skipped here; "+-5" keeps its plus and ends
  // as the default.
  if (text.size() > 1 && text[0] == '+' && text[1] != '-') ++begin;
  auto [rest, error] = std::from_chars(begin, end, value);
  // A number beyond 32 bits sets error, and "12x" leaves rest short of the end.
  return error == std::errc() && rest == end && begin != end ? value : defaultValue;
}
