#pragma once
// The charset and letter of encoded header words, chosen by the language of the locale.
#include <string>
#include <string_view>

struct THeaderEncoding {
  char letter;  // 'Q' or 'B'
  std::string charset;
};

// For a locale name such as "de_DE.UTF-8", "zh_TW" or "C".
THeaderEncoding HeaderEncodingForLocale(std::string_view locale);
// For the locale of the process environment: LC_ALL, else LC_CTYPE, else LANG.
THeaderEncoding SystemHeaderEncoding();
