#pragma once
// Letter-case and trimming rules of the program's text routines: only the ASCII letters
// change case, and trimming removes blanks and control characters (bytes up to 0x20).
// Multi-byte UTF-8 sequences are left alone by both.
#include <cstdint>
#include <string>
#include <string_view>

std::string UpperCaseAscii(std::string_view text);
std::string TrimText(std::string_view text);
bool SameTextAscii(std::string_view a, std::string_view b);
// Ordering that ignores the case of ASCII letters; <0, 0, >0 like strcmp.
int CompareTextAscii(std::string_view a, std::string_view b);
bool ContainsTextAscii(std::string_view text, std::string_view part);
// The whole text as a decimal 32-bit integer with an optional sign, else the default.
int32_t TextToInt(const std::string& text, int32_t defaultValue);
