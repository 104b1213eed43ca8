/*
 * Quotes an argument in one pass, holding back backslashes until what follows decides their
 * number.
 */
#include "platform/win32/QuotedArgument.h"

std::wstring QuotedArgument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // One backslash before a quote becomes three; before a letter it stays one.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  // Undoubled, a single trailing backslash would escape the closing quote.
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}
