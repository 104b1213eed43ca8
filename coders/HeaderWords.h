#pragma once
// RFC 2047 encoded words in header values: "=?" charset "?" letter "?" text "?=".
#include <string>
#include <string_view>

// Writes the words of a UTF-8 header value that need it as encoded words with the letter
// ('Q' or 'B') and charset; plain words stay as they are. A word needs encoding when it holds
// a byte outside 0x20..0x7E or one of the specials, or a "=" while the value already holds an
// encoded word. Consecutive such words share one run, which is written as encoded words of at
// most 75 characters joined by CR LF and a space, each holding whole characters. A value
// holding a character the charset cannot represent is encoded as UTF-8 instead.
std::string EncodeHeaderWords(std::string_view value, std::string_view specials, char letter, std::string_view charset);

// Whether a stretch of the text (between spaces and tabs) holds an encoded word with the
// letter Q, B or 8 in either case.
bool ContainsEncodedWord(std::string_view text);

// The text with every decodable encoded word replaced by its decoded UTF-8 text; blanks
// between two encoded words vanish, blanks next to ordinary words stay.
std::string DecodeHeaderWords(std::string_view text);
