#pragma once
// Conversion between UTF-8 text and the bytes of other character sets.
#include <optional>
#include <string>
#include <string_view>

// Converts UTF-8 text into the charset. Malformed input counts as U+FFFD; a character the
// charset cannot hold becomes '?' and sets *lost. Empty when the system knows no converter for the name.
std::optional<std::string> ConvertFromUtf8(std::string_view charset, std::string_view text, bool* lost);
// Converts bytes of the charset into UTF-8; bytes that are not valid there become U+FFFD.
// Empty when the system knows no converter for the name.
std::optional<std::string> ConvertToUtf8(std::string_view charset, std::string_view bytes);
// Valid UTF-8 stays; every malformed byte becomes U+FFFD.
std::string SanitizeUtf8(std::string_view text);
