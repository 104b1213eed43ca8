#include "coders/HeaderEncodingChoice.h"

#include <cstdlib>

namespace {

struct TLanguageChoice {
  std::string_view locale;  // language, or language and territory
  char letter;
  std::string_view charset;
};

// First match wins: the simplified-Chinese territories before Chinese as a whole.
constexpr TLanguageChoice kChoices[] = {
    {"zh_CN", 'B', "GB2312"}, {"zh_SG", 'B', "GB2312"}, {"zh", 'B', "Big5"},         {"ja", 'B', "ISO-2022-JP"},
    {"ko", 'B', "csEUCKR"},   {"ru", 'B', "KOI8-R"},    {"uk", 'B', "windows-1251"},
};

}  // namespace

THeaderEncoding HeaderEncodingForLocale(std::string_view locale) {
  // Only the language and territory count: "ja_JP.UTF-8@x" is "ja_JP".
  std::string_view name = locale.substr(0, locale.find_first_of(".@"));
  for (const auto& choice : kChoices) {
    bool matches = name.substr(0, choice.locale.size()) == choice.locale &&
                   (name.size() == choice.locale.size() || name[choice.locale.size()] == '_');
    if (matches) return {choice.letter, std::string(choice.charset)};
  }
  return {'Q', "ISO-8859-1"};
}

THeaderEncoding SystemHeaderEncoding() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return HeaderEncodingForLocale(value);
  }
  return HeaderEncodingForLocale("C");
}
