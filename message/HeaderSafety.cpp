/*
 * Replaces control characters one for one, so the length stays the same: CR LF becomes two blanks
 * or two underscores.
 */
#include "message/HeaderSafety.h"

namespace {

// Without the unsigned cast, bytes from 0x80 up could be negative and count as below 0x20, which
// would destroy UTF-8 text.
bool IsControl(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

}  // namespace

std::string HeaderSafeText(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (IsControl(c) && c != '\t') c = ' ';
  }
  return result;
}

std::string HeaderSafeFileName(std::string_view name) {
  std::string result(name);
  for (char& c : result) {
    if (IsControl(c)) c = '_';
  }
  return result;
}

std::string EscapeQuotedValue(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    if (c == '\\' || c == '"') result += '\\';
    result += c;
  }
  return result;
}
