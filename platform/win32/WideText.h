#pragma once
// The Windows API takes text as UTF-16; the program keeps it as UTF-8. Every call into the
// system converts at the boundary with these two.
#include <string>
#include <string_view>

// A malformed UTF-8 sequence becomes U+FFFD.
std::wstring Widen(std::string_view utf8);
// An unpaired surrogate becomes U+FFFD.
std::string Narrow(std::wstring_view utf16);
