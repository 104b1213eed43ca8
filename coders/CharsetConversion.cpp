#include "coders/CharsetConversion.h"

#include <algorithm>

#include "platform/AsciiText.h"
#include "platform/CharsetConverter.h"
#include "platform/Utf8.h"

namespace {

size_t Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// The two charsets of nearly every header, done without the system converter's detour
// through UCS-4.
bool IsUtf8(std::string_view charset) { return SameTextAscii(charset, "UTF-8") || SameTextAscii(charset, "UTF8"); }
bool IsLatin1(std::string_view charset) {
  return SameTextAscii(charset, "ISO-8859-1") || SameTextAscii(charset, "ISO_8859-1");
}

std::string Utf8ToLatin1Marking(std::string_view text, bool* lost) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    char32_t cp = NextCodePoint(text, pos);
    bool fits = cp < 256;  // malformed input reads as U+FFFD and does not fit either
    if (!fits && lost) *lost = true;
    out += fits ? static_cast<char>(cp) : '?';
  }
  return out;
}

}  // namespace

std::string SanitizeUtf8(std::string_view text) {
  if (IsValidUtf8(text)) return std::string(text);
  std::string out;
  for (size_t pos = 0; pos < text.size();) AppendUtf8(out, NextCodePoint(text, pos));
  return out;
}

std::optional<std::string> ConvertFromUtf8(std::string_view charset, std::string_view text, bool* lost) {
  if (IsUtf8(charset)) return SanitizeUtf8(text);
  if (IsLatin1(charset)) return Utf8ToLatin1Marking(text, lost);
  std::optional<TCharsetConverter> converter = TCharsetConverter::Open(charset, "UTF-8");
  if (!converter) return std::nullopt;
  const std::string input = SanitizeUtf8(text);
  std::string_view rest = input;
  std::string out;
  while (converter->Convert(rest, out) != TConversionStop::Done) {
    // A character the charset has no place for: a '?' in the charset's own form instead.
    if (lost) *lost = true;
    std::string_view question = "?";
    converter->Convert(question, out);
    rest.remove_prefix(std::min(rest.size(), Utf8SequenceLength(static_cast<unsigned char>(rest.front()))));
  }
  converter->Finish(out);  // back to the initial shift state
  return out;
}

std::optional<std::string> ConvertToUtf8(std::string_view charset, std::string_view bytes) {
  if (IsUtf8(charset)) return SanitizeUtf8(bytes);
  if (IsLatin1(charset)) return Latin1ToUtf8(bytes);
  std::optional<TCharsetConverter> converter = TCharsetConverter::Open("UTF-8", charset);
  if (!converter) return std::nullopt;
  std::string_view rest = bytes;
  std::string out;
  for (TConversionStop stop; (stop = converter->Convert(rest, out)) != TConversionStop::Done;) {
    AppendUtf8(out, kReplacementChar);
    if (stop == TConversionStop::Incomplete) break;  // an incomplete sequence at the end
    rest.remove_prefix(1);
  }
  return out;
}
