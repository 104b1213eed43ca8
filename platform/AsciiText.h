#pragma once
// Letter-case and trimming rules of the program's text routines: only the ASCII letters
// change case, whatever the process locale, and trimming removes blanks and control
// characters (bytes up to 0x20) unless a caller names its own blanks. Multi-byte UTF-8
// sequences are left alone by both.
#include <cstdint>
#include <string>
#include <string_view>

std::string UpperCaseAscii(std::string_view text);
std::string LowerCaseAscii(std::string_view text);
bool SameTextAscii(std::string_view a, std::string_view b);
bool StartsWithTextAscii(std::string_view text, std::string_view prefix);
// Ordering that ignores the case of ASCII letters; <0, 0, >0 like strcmp.
int CompareTextAscii(std::string_view a, std::string_view b);
bool ContainsTextAscii(std::string_view text, std::string_view part);

using BlankTest = bool (*)(char);
inline bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20; }
// Only space and tab: for text where a line break or NUL at either end must stay, so that a
// later check still sees and refuses it (envelope addresses).
inline bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }
std::string_view TrimLeftView(std::string_view text, BlankTest isBlank = IsBlankOrControl);
std::string_view TrimRightView(std::string_view text, BlankTest isBlank = IsBlankOrControl);
std::string_view TrimView(std::string_view text, BlankTest isBlank = IsBlankOrControl);
inline std::string TrimText(std::string_view text) { return std::string(TrimView(text)); }

// The whole text as a decimal 32-bit integer with an optional sign, else the default.
int32_t TextToInt(const std::string& text, int32_t defaultValue);
