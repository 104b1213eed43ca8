#pragma once
// Small text rules of the SASL layer: names compare without regard to ASCII case, and
// server text is trimmed of blanks and control characters.
#include <string_view>

bool VqSameTextAscii(std::string_view a, std::string_view b);
bool VqStartsWithTextAscii(std::string_view text, std::string_view prefix);
std::string_view VqTrimBlanks(std::string_view text);
