#pragma once
// How a password stands in the INI file: scrambled, and where the scrambled bytes cannot
// be held in an INI value as they are (control characters, blanks or quotes at the ends,
// bytes that are not UTF-8), as "hex:" followed by their hexadecimal digits. A scrambled
// text that itself starts with "hex:" is always written in that form, so the loader can
// tell the two apart.
#include <string>
#include <string_view>

std::string PasswordToIni(std::string_view password);
std::string PasswordFromIni(std::string_view stored);
