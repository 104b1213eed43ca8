/*
 * Converts header text to and from ISO-2022-JP. The charset has no half-width katakana, so Encode
 * first widens them, merging a letter with a following sound mark into one character, and only
 * then converts. Decode has no such step, so widened letters stay full-width after a round trip.
 */
#include "coders/VqHeaderCoder2022JP.h"

#include <algorithm>
#include <iterator>

#include "coders/CharsetConversion.h"
#include "platform/AsciiText.h"
#include "platform/Utf8.h"

namespace {

constexpr std::string_view kCharset = "ISO-2022-JP";

constexpr char32_t kFirstHalfWidth = 0xFF61;
constexpr char32_t kVoicedMark = 0xFF9E;
constexpr char32_t kSemiVoicedMark = 0xFF9F;

// Full-width forms of U+FF61..U+FF9F, in order.
constexpr char16_t kFullWidth[] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5,
    0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC,
    0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C};

// Letters of the KA, SA, TA and HA rows, whose voiced form is the next code point.
constexpr char16_t kVoiceable[] = {0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3, 0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD,
                                   0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB};
// The HA row, whose semi-voiced form is two code points on.
constexpr char16_t kSemiVoiceable[] = {0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB};
// U has its own case because its voiced form is not the next code point: U+30A6 becomes U+30F4.
constexpr char16_t kU = 0x30A6;
constexpr char16_t kVu = 0x30F4;

bool Contains(const auto& list, char16_t letter) {
  return std::find(std::begin(list), std::end(list), letter) != std::end(list);
}

// This range matches the 63 entries of kFullWidth, so a code point that passes can index the table
// once kFirstHalfWidth is subtracted.
bool IsHalfWidth(char32_t cp) { return cp >= kFirstHalfWidth && cp <= kSemiVoicedMark; }

// The letter combined with a following mark, or 0 when they do not combine.
char32_t Combined(char16_t letter, char32_t mark) {
  if (mark == kVoicedMark) {
    if (letter == kU) return kVu;
    if (Contains(kVoiceable, letter)) return letter + 1;
  }
  // A HA-row letter takes either mark: U+30CF becomes U+30D0 with the voiced one and U+30D1 with
  // the semi-voiced one.
  if (mark == kSemiVoicedMark && Contains(kSemiVoiceable, letter)) return letter + 2;
  return 0;
}

}  // namespace

std::string WidenHalfWidthKatakana(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    char32_t cp = NextCodePoint(text, pos);
    if (!IsHalfWidth(cp)) {
      AppendUtf8(out, cp);
      continue;
    }
    char16_t letter = kFullWidth[cp - kFirstHalfWidth];
    if (pos < text.size()) {
      size_t next = pos;
      // Looks ahead on a copy of the position, so a character that does not combine is left for
      // the next round. U+FF76 U+FF9E maps to U+30AB, combines to U+30AC and consumes both.
      if (char32_t combined = Combined(letter, NextCodePoint(text, next))) {
        AppendUtf8(out, combined);
        pos = next;
        continue;
      }
    }
    // A mark with no letter to join also ends up here and is written as U+309B or U+309C.
    AppendUtf8(out, letter);
  }
  return out;
}

bool TVqHeaderCoder2022JP::CanHandle(std::string_view charset) const { return SameTextAscii(charset, kCharset); }

std::string TVqHeaderCoder2022JP::Encode(std::string_view, std::string_view text, bool* lost) const {
  // The name argument can be ignored because CanHandle admits just this charset. There is no
  // fallback charset here: a failed conversion gives an empty string.
  return ConvertFromUtf8(kCharset, WidenHalfWidthKatakana(text), lost).value_or(std::string());
}

std::string TVqHeaderCoder2022JP::Decode(std::string_view, std::string_view bytes) const {
  return ConvertToUtf8(kCharset, bytes).value_or(std::string());
}
