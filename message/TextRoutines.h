#pragma once
// Small text routines shared by the header list, the address lists and the writer.
// "Trimming" removes every character with a code of 32 or less, as mail headers need.
#include <string>
#include <string_view>

inline bool IsTrimmable(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string_view TrimView(std::string_view text);
std::string_view TrimLeftView(std::string_view text);
std::string_view TrimRightView(std::string_view text);
inline std::string Trim(std::string_view text) { return std::string(TrimView(text)); }
inline std::string TrimLeft(std::string_view text) { return std::string(TrimLeftView(text)); }
inline std::string TrimRight(std::string_view text) { return std::string(TrimRightView(text)); }
// Drops trailing characters of code 32 or less in place.
void TrimRightInPlace(std::string& text);

// ASCII case folding: header names, media types and extensions are ASCII.
char LowerChar(char c);
std::string LowerCase(std::string_view text);
bool SameText(std::string_view a, std::string_view b);
bool StartsWithText(std::string_view text, std::string_view prefix);
