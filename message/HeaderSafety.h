#pragma once
// Values from outside (subject, display names, organization, file names) must not carry
// line ends or other control characters into a header, where they could start a header
// line of their own or end the data on the wire.
#include <string>
#include <string_view>

// Control characters other than TAB become a blank.
std::string HeaderSafeText(std::string_view text);
// Control characters (TAB included) become "_".
std::string HeaderSafeFileName(std::string_view name);
// A backslash before every backslash and double quote, for a quoted parameter value.
std::string EscapeQuotedValue(std::string_view text);
