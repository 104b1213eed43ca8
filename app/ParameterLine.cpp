/*
 * Trims the item, keeps an upper-case copy for matching and settles at construction which newer
 * key, if any, owns the line. Holds answers from that choice, while Value cuts from the original
 * text, so letter case survives.
 */
#include "app/ParameterLine.h"

#include "platform/AsciiText.h"
#include "platform/Utf8.h"

namespace {

bool NewerKeyAt(const TParameterKeyInfo& key, const std::string& upper) {
  switch (key.place) {
    case TKeyPlace::Anywhere: return false;
    case TKeyPlace::LineStart: return upper.starts_with(key.text);
    case TKeyPlace::WholeLine: return upper == key.text;
  }
  return false;
}

}  // namespace

TParameterLine::TParameterLine(std::string_view item) : text_(TrimText(item)), upper_(UpperCaseAscii(text_)) {
  for (const TParameterKeyInfo& key : ParameterKeys()) {
    // The first matching row wins, so table order decides between overlapping keys.
    if (NewerKeyAt(key, upper_)) {
      newerKey_ = &key;
      break;
    }
  }
}

bool TParameterLine::Holds(TParameterKey key) const {
  const TParameterKeyInfo& info = KeyInfo(key);
  // Compares row addresses, so KeyInfo must return rows of the same table that ParameterKeys
  // lists.
  if (info.place != TKeyPlace::Anywhere) return newerKey_ == &info;
  return newerKey_ == nullptr && upper_.find(info.text) != std::string::npos;
}

bool TParameterLine::BeginsWith(TParameterKey key) const { return upper_.starts_with(KeyInfo(key).text); }

std::string TParameterLine::Value(TParameterKey key) const {
  const TParameterKeyInfo& info = KeyInfo(key);
  if (info.place != TKeyPlace::Anywhere) return text_.substr(std::min(info.text.size(), text_.size()));
  size_t pos = 0;
  // Skips code points, not bytes: "/a:Büro" gives "Büro", and three characters or fewer give an
  // empty value.
  for (int skipped = 0; skipped < 3 && pos < text_.size(); ++skipped) NextCodePoint(text_, pos);
  return text_.substr(pos);
}
