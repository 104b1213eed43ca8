/*
 * Converts header text to and from a named charset by picking a coder for the name and letting it
 * call the converter. The free functions at the end are the entry points; they look the coder up
 * on each call and pass the name along, since one coder serves many charsets. A conversion that
 * yields no result is repeated with ISO-8859-1, and if that also fails the result is empty.
 */
#include "coders/VqHeaderCoder.h"

#include <vector>

#include "coders/CharsetConversion.h"
#include "coders/CharsetTable.h"
#include "platform/AsciiText.h"

namespace {

// A charset nobody can convert is read as ISO-8859-1, the rule of the transfer encoders.
constexpr std::string_view kFallbackCharset = "ISO-8859-1";

std::string EncodeOrFallback(std::string_view converterName, std::string_view text, bool* lost) {
  if (auto bytes = ConvertFromUtf8(converterName, text, lost)) return *bytes;
  return ConvertFromUtf8(kFallbackCharset, text, lost).value_or(std::string());
}

std::string DecodeOrFallback(std::string_view converterName, std::string_view bytes) {
  if (auto text = ConvertToUtf8(converterName, bytes)) return *text;
  return ConvertToUtf8(kFallbackCharset, bytes).value_or(std::string());
}

std::string_view ConverterOfCodePageCharset(std::string_view charset) {
  // A charset without a converter name keeps its own. The result may therefore be a view of the
  // argument and must not outlive it.
  std::string_view converter = IconvNameOfCodePage(CodePageOfCharset(charset));
  return converter.empty() ? charset : converter;
}

}  // namespace

std::string TVqHeaderCoder::Decode(std::string_view, std::string_view) const { return {}; }
std::string TVqHeaderCoder::Encode(std::string_view, std::string_view, bool*) const { return {}; }
bool TVqHeaderCoder::CanHandle(std::string_view) const { return false; }

bool TVqHeaderCoderPlain::CanHandle(std::string_view charset) const {
  // A name starting with "ISO" is decided here; ISO-2022-JP is refused because its coder must
  // widen half-width katakana before converting.
  if (StartsWithTextAscii(charset, "ISO")) return !SameTextAscii(charset, "ISO-2022-JP");
  return StartsWithTextAscii(charset, "WINDOWS") || StartsWithTextAscii(charset, "KOI8") ||
         StartsWithTextAscii(charset, "GB2312") || SameTextAscii(charset, "US-ASCII");
}

std::string TVqHeaderCoderPlain::Decode(std::string_view charset, std::string_view bytes) const {
  return DecodeOrFallback(charset, bytes);
}

std::string TVqHeaderCoderPlain::Encode(std::string_view charset, std::string_view text, bool* lost) const {
  return EncodeOrFallback(charset, text, lost);
}

// Accepts every name, so with the search running from last to first, a coder registered before
// this one would never be asked.
bool TVqHeaderCoderCodePage::CanHandle(std::string_view) const { return true; }

std::string TVqHeaderCoderCodePage::Decode(std::string_view charset, std::string_view bytes) const {
  return DecodeOrFallback(ConverterOfCodePageCharset(charset), bytes);
}

std::string TVqHeaderCoderCodePage::Encode(std::string_view charset, std::string_view text, bool* lost) const {
  return EncodeOrFallback(ConverterOfCodePageCharset(charset), text, lost);
}

const TVqHeaderCoder& FindHeaderCoder(std::string_view charset) { return TVqHeaderCoderList::Find(charset); }

std::string HeaderTextToBytes(std::string_view charset, std::string_view text, bool* lost) {
  return FindHeaderCoder(charset).Encode(charset, text, lost);
}

std::string HeaderBytesToText(std::string_view charset, std::string_view bytes) {
  return FindHeaderCoder(charset).Decode(charset, bytes);
}
