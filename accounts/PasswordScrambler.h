#pragma once
// The reversible scrambler of stored passwords. It only keeps a password from being read
// at a glance; the INI file's 0600 permissions are what protects it.
#include <cstdint>
#include <string>
#include <string_view>

// The key the program always uses.
constexpr int32_t kPasswordKey = 10859;

// Two exclusive-or passes over at most the first 255 bytes of the text; applying it twice
// with the same key gives the (shortened) text back. The result may hold any byte value.
std::string ScramblePassword(int32_t key, std::string_view text);
