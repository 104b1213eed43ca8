#pragma once
// UTF-8 is the program's text form. These helpers walk it by code point and map it onto
// the byte forms the wire and the encoders need.
#include <string>
#include <string_view>

constexpr char32_t kReplacementChar = 0xFFFD;

bool IsValidUtf8(std::string_view text);
// Decodes the code point at pos and advances pos past it. A malformed sequence yields
// kReplacementChar and advances by one byte, so every input is consumed.
char32_t NextCodePoint(std::string_view text, size_t& pos);
void AppendUtf8(std::string& out, char32_t codePoint);

// Every code point below 256 becomes that byte, any other becomes '?'.
std::string Utf8ToLatin1(std::string_view text);
// Every byte becomes the code point of the same value.
std::string Latin1ToUtf8(std::string_view bytes);
// Every code point above 127 becomes one '?': the 7-bit rule of the SMTP connection.
std::string Utf8To7Bit(std::string_view text);
// Text of a file made on Windows: bytes read as Windows-1252.
std::string Windows1252ToUtf8(std::string_view bytes);
// Valid UTF-8 stays as it is; anything else is taken as Windows-1252.
std::string TextFileToUtf8(std::string_view bytes);
