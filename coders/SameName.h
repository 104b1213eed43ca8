#pragma once
// Charset and encoder names compare without regard to (ASCII) case.
#include <strings.h>

#include <string_view>

inline bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}
