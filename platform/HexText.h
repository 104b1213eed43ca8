#pragma once
// The one hexadecimal coding of the program: bytes as two digits each (digests, scrambled
// values in the INI file, percent and quoted-printable escapes) and back.
#include <optional>
#include <string>
#include <string_view>

enum class THexLetters { Lower, Upper };

// Two digits for each byte, high half first.
std::string HexText(std::string_view bytes, THexLetters letters = THexLetters::Lower);
// The value of one digit of either case, or -1 for any other character.
int HexDigitValue(char c);
// The bytes of an even number of digits of either case; nothing for any other text.
std::optional<std::string> BytesFromHex(std::string_view digits);
