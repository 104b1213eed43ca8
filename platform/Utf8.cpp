/*
 * Decodes UTF-8 one code point at a time and encodes it again, with NextCodePoint and AppendUtf8
 * as the two primitives under the conversions. Bad input never stops the decoder: it costs one
 * byte and comes out as U+FFFD, so the loops over a text always reach its end. Text of unknown
 * encoding is first tested as UTF-8 and read as Windows-1252 only when that test fails.
 */
#include "platform/Utf8.h"

#include <algorithm>

namespace {

// Windows-1252 at 0x80..0x9F; 0 marks the five undefined positions, which keep their C1 value.
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

// pos must be below text.size(), since the lead byte is read without a check.
char32_t NextCodePoint(std::string_view text, size_t& pos) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  int length;
  char32_t cp;
  char32_t minimum;
  // C0 and C1 could only start overlong forms of ASCII, and F5 upwards would exceed U+10FFFF, so
  // none of them is accepted as a lead byte.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, cp = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, cp = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, cp = lead & 0x07, minimum = 0x10000;
  } else {
    ++pos;
    return kReplacementChar;
  }
  if (pos + length > text.size()) {
    ++pos;
    return kReplacementChar;
  }
  for (int i = 1; i < length; ++i) {
    if (!IsContinuation(byte(pos + i))) {
      ++pos;
      return kReplacementChar;
    }
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 and then to 0x20AC, the
    // euro sign.
    cp = (cp << 6) | (byte(pos + i) & 0x3F);
  }
  // The minimum catches overlong forms: E0 80 80 decodes to 0, below the 0x800 at which three
  // bytes are first needed.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return kReplacementChar;
  }
  pos += length;
  return cp;
}

bool IsValidUtf8(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t start = pos;
    // A replacement character means an error only when a single byte was consumed; a genuine
    // U+FFFD in the text (EF BF BD) takes three.
    if (NextCodePoint(text, pos) == kReplacementChar && pos - start == 1 &&
        static_cast<unsigned char>(text[start]) >= 0x80) {
      return false;
    }
  }
  return true;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Utf8ToLatin1(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    char32_t cp = NextCodePoint(text, pos);
    // A malformed byte decodes to U+FFFD and therefore becomes '?' too.
    out += cp < 256 ? static_cast<char>(cp) : '?';
  }
  return out;
}

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) AppendUtf8(out, c);
  return out;
}

std::string Utf8To7Bit(std::string_view text) {
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return std::string(text);  // the usual case, without decoding
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    char32_t cp = NextCodePoint(text, pos);
    out += cp < 128 ? static_cast<char>(cp) : '?';
  }
  return out;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    char32_t cp = c;
    // 0x80 becomes U+20AC, while 0x81 has a 0 in the table and stays U+0081.
    if (c >= 0x80 && c <= 0x9F && kCp1252High[c - 0x80] != 0) cp = kCp1252High[c - 0x80];
    AppendUtf8(out, cp);
  }
  return out;
}

std::string TextFileToUtf8(std::string_view bytes) {
  return IsValidUtf8(bytes) ? std::string(bytes) : Windows1252ToUtf8(bytes);
}
