#include "platform/Terminal.h"

#include <windows.h>

#include <cstdio>

#include "platform/win32/WideText.h"

// A console is read in UTF-16 (ReadConsoleW), so that what is typed arrives as typed whatever
// the console's code page; redirected input is read as bytes.
namespace {

constexpr wchar_t kEndOfInput = 0x1A;  // Ctrl+Z at the start of a line

HANDLE Input() { return ::GetStdHandle(STD_INPUT_HANDLE); }

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return ::GetConsoleMode(handle, &mode) != 0;
}

std::optional<std::string> ReadConsoleLine(HANDLE console) {
  std::wstring line;
  for (;;) {
    wchar_t c = 0;
    DWORD got = 0;
    if (!::ReadConsoleW(console, &c, 1, &got, nullptr) || got == 0) break;
    if (c == L'\n') return Narrow(line);
    if (c != L'\r') line += c;
  }
  if (line.empty() || line.front() == kEndOfInput) return std::nullopt;
  return Narrow(line);
}

std::optional<std::string> ReadByteLine() {
  std::string line;
  int c = 0;
  while ((c = std::getchar()) != EOF && c != '\n') line += static_cast<char>(c);
  if (c == EOF && line.empty()) return std::nullopt;
  while (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

bool InputIsTerminal() { return IsConsole(Input()); }

std::optional<std::string> ReadInputLine() {
  HANDLE input = Input();
  return IsConsole(input) ? ReadConsoleLine(input) : ReadByteLine();
}

// The console keeps what is typed ahead in its buffer; echo is off before the prompt shows.
std::optional<std::string> ReadSecretLine(const std::string& prompt) {
  HANDLE input = Input();
  DWORD saved = 0;
  const bool console = ::GetConsoleMode(input, &saved) != 0;
  if (console) ::SetConsoleMode(input, saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  std::fputs(prompt.c_str(), stderr);
  std::fflush(stderr);
  std::optional<std::string> line = ReadInputLine();
  if (console) {
    ::SetConsoleMode(input, saved);
    std::fputs("\n", stderr);  // the line break the console did not show
  }
  return line;
}
