#pragma once
// The address text of a request (To, CC, BCC) made ready for the list parser.
#include <string>
#include <string_view>

// Outside double quotes every ";" becomes "," and every blank is removed, except the blanks
// of a display name in front of an address in angle brackets ("Max Mustermann <max@x.de>").
// Inside double quotes nothing changes, so a quoted name keeps its blanks and separators.
std::string NormalizeAddresses(std::string_view text);
