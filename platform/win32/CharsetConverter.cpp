#include "platform/CharsetConverter.h"

#include <windows.h>

#include <charconv>
#include <map>
#include <memory>
#include <utility>

#include "platform/AsciiText.h"
#include "platform/win32/WideText.h"

// Windows converts by code page number, through UTF-16, whole buffers at a time and without a
// shift state kept between calls: each conversion ends in the initial state, so Finish adds
// nothing. One side of each converter is UTF-8, the program's text form.
namespace {

constexpr UINT kUtf16Le = 1200;  // done here: MultiByteToWideChar knows no UTF-16 code page
constexpr UINT kUtf16Be = 1201;
constexpr size_t kLongestSequence = 4;

struct TConversion {
  UINT codePage;
  bool fromUtf8;
};

struct TNamedCodePage {
  std::string_view name;
  UINT codePage;
};

constexpr TNamedCodePage kNamedCodePages[] = {
    {"UTF-8", CP_UTF8},     {"UTF8", CP_UTF8},  {"UTF-7", CP_UTF7},     {"UTF-16LE", kUtf16Le}, {"UTF-16BE", kUtf16Be},
    {"US-ASCII", 20127},    {"ASCII", 20127},   {"KOI8-R", 20866},      {"KOI8-U", 21866},      {"ISO-2022-JP", 50220},
    {"ISO-2022-KR", 50225}, {"EUC-JP", 20932},  {"EUC-KR", 51949},      {"GB18030", 54936},     {"GB2312", 936},
    {"BIG5", 950},          {"SHIFT_JIS", 932}, {"ISO-8859-13", 28603}, {"ISO-8859-15", 28605},
};

std::optional<UINT> NumberAfter(std::string_view name, std::string_view prefix) {
  if (name.size() <= prefix.size() || !SameTextAscii(name.substr(0, prefix.size()), prefix)) return std::nullopt;
  UINT number = 0;
  const char* end = name.data() + name.size();
  const auto [stop, error] = std::from_chars(name.data() + prefix.size(), end, number);
  if (error != std::errc() || stop != end) return std::nullopt;
  return number;
}

// The iconv-style names the program uses: the named ones, "ISO-8859-<1..9>", "CP<number>" and
// "WINDOWS-<number>", each only when this system has the code page.
std::optional<UINT> CodePageOfName(std::string_view name) {
  std::optional<UINT> codePage;
  for (const TNamedCodePage& named : kNamedCodePages) {
    if (SameTextAscii(named.name, name)) codePage = named.codePage;
  }
  if (!codePage) {
    if (auto part = NumberAfter(name, "ISO-8859-"); part && *part >= 1 && *part <= 9) codePage = 28590 + *part;
  }
  if (!codePage) codePage = NumberAfter(name, "CP");
  if (!codePage) codePage = NumberAfter(name, "WINDOWS-");
  if (!codePage) return std::nullopt;
  if (*codePage == kUtf16Le || *codePage == kUtf16Be || ::IsValidCodePage(*codePage)) return codePage;
  return std::nullopt;
}

// Code pages whose converter takes no flags and tells of no invalid or unmappable character.
bool TakesNoFlags(UINT codePage) {
  return (codePage >= 50220 && codePage <= 50229) || (codePage >= 57002 && codePage <= 57011) || codePage == 52936 ||
         codePage == CP_UTF7 || codePage == 42;
}

// How many bytes the UTF-8 sequence at the front of `text` takes: 0 when it is malformed,
// and more than the text holds when the text ends inside it.
size_t Utf8SequenceAt(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  const size_t length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
  for (size_t i = 1; i < length && i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0;
  }
  if (length >= 3 && text.size() >= 2) {  // no overlong forms, surrogates or values above U+10FFFF
    const auto second = static_cast<unsigned char>(text[1]);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second > 0x8F)) {
      return 0;
    }
  }
  return length;
}

// The length of the well-formed UTF-8 at the front of the text.
size_t ValidUtf8Length(std::string_view text) {
  size_t pos = 0;
  for (size_t length; pos < text.size() && (length = Utf8SequenceAt(text.substr(pos))) != 0; pos += length) {
    if (pos + length > text.size()) break;
  }
  return pos;
}

TConversionStop StopAt(std::string_view rest) {
  const size_t length = Utf8SequenceAt(rest);
  return length > rest.size() ? TConversionStop::Incomplete : TConversionStop::Unconvertible;
}

bool Decodes(UINT codePage, std::string_view bytes, std::wstring* wide) {
  const DWORD flags = TakesNoFlags(codePage) ? 0 : MB_ERR_INVALID_CHARS;
  const int size = static_cast<int>(bytes.size());
  const int length = ::MultiByteToWideChar(codePage, flags, bytes.data(), size, nullptr, 0);
  if (length <= 0) return false;
  if (wide != nullptr) {
    wide->resize(static_cast<size_t>(length));
    ::MultiByteToWideChar(codePage, flags, bytes.data(), size, wide->data(), length);
  }
  return true;
}

// UTF-16 text in the code page; false when a character has no place in it.
bool Encodes(UINT codePage, std::wstring_view wide, std::string& out) {
  const int size = static_cast<int>(wide.size());
  const bool tells = !TakesNoFlags(codePage);
  const DWORD flags = tells ? WC_NO_BEST_FIT_CHARS : 0;
  BOOL usedDefault = FALSE;
  BOOL* used = tells ? &usedDefault : nullptr;
  const int length = ::WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, nullptr, used);
  if (length <= 0 || usedDefault) return false;
  const size_t start = out.size();
  out.resize(start + static_cast<size_t>(length));
  ::WideCharToMultiByte(codePage, flags, wide.data(), size, out.data() + start, length, nullptr, nullptr);
  return true;
}

void AppendUtf16(std::wstring_view wide, bool bigEndian, std::string& out) {
  for (wchar_t unit : wide) {
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>((unit >> 8) & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
  }
}

TConversionStop FromUtf8(UINT codePage, std::string_view& input, std::string& out) {
  const size_t valid = ValidUtf8Length(input);
  const std::string_view text = input.substr(0, valid);
  if (codePage == CP_UTF8) {
    out.append(text);
  } else if (codePage == kUtf16Le || codePage == kUtf16Be) {
    AppendUtf16(Widen(text), codePage == kUtf16Be, out);
  } else if (!Encodes(codePage, Widen(text), out)) {
    // One character after the other, to stop at the one the code page has no place for.
    for (size_t pos = 0; pos < text.size();) {
      const size_t length = Utf8SequenceAt(text.substr(pos));
      if (!Encodes(codePage, Widen(text.substr(pos, length)), out)) {
        input.remove_prefix(pos);
        return TConversionStop::Unconvertible;
      }
      pos += length;
    }
  }
  input.remove_prefix(valid);
  return input.empty() ? TConversionStop::Done : StopAt(input);
}

TConversionStop FromUtf16(bool bigEndian, std::string_view& input, std::string& out) {
  std::wstring wide;
  for (size_t i = 0; i + 1 < input.size(); i += 2) {
    const auto first = static_cast<unsigned char>(input[i]);
    const auto second = static_cast<unsigned char>(input[i + 1]);
    wide += static_cast<wchar_t>(bigEndian ? (first << 8 | second) : (second << 8 | first));
  }
  out += Narrow(wide);
  input.remove_prefix(wide.size() * 2);
  return input.empty() ? TConversionStop::Done : TConversionStop::Incomplete;
}

// Whether the bytes could be the start of a longer sequence of the code page.
bool MayContinue(UINT codePage, std::string_view rest) {
  const auto lead = static_cast<unsigned char>(rest[0]);
  if (codePage == CP_UTF8) return Utf8SequenceAt(rest) > rest.size();
  if (codePage == 54936) return lead >= 0x81 && rest.size() < kLongestSequence;
  return ::IsDBCSLeadByteEx(codePage, lead) && rest.size() < 2;
}

TConversionStop ToUtf8(UINT codePage, std::string_view& input, std::string& out) {
  if (codePage == kUtf16Le || codePage == kUtf16Be) return FromUtf16(codePage == kUtf16Be, input, out);
  std::wstring wide;
  if (Decodes(codePage, input, &wide)) {
    out += Narrow(wide);
    input = {};
    return TConversionStop::Done;
  }
  // Sequence after sequence (none is longer than four bytes) up to the one that does not decode.
  size_t good = 0;
  for (bool found = true; found && good < input.size();) {
    found = false;
    for (size_t length = 1; length <= kLongestSequence && good + length <= input.size() && !found; ++length) {
      if (Decodes(codePage, input.substr(good, length), nullptr)) {
        good += length;
        found = true;
      }
    }
  }
  if (good > 0 && Decodes(codePage, input.substr(0, good), &wide)) out += Narrow(wide);
  input.remove_prefix(good);
  if (input.empty()) return TConversionStop::Done;
  return MayContinue(codePage, input) ? TConversionStop::Incomplete : TConversionStop::Unconvertible;
}

}  // namespace

std::optional<TCharsetConverter> TCharsetConverter::Open(std::string_view to, std::string_view from) {
  thread_local std::map<std::pair<std::string, std::string>, std::unique_ptr<TConversion>> cache;
  auto key = std::make_pair(std::string(to), std::string(from));
  auto found = cache.find(key);
  if (found == cache.end()) {
    const std::optional<UINT> target = CodePageOfName(to);
    const std::optional<UINT> source = CodePageOfName(from);
    std::unique_ptr<TConversion> conversion;
    if (target && source && *source == CP_UTF8) conversion.reset(new TConversion{*target, true});
    if (target && source && *target == CP_UTF8 && *source != CP_UTF8) conversion.reset(new TConversion{*source, false});
    found = cache.emplace(std::move(key), std::move(conversion)).first;
  }
  if (!found->second) return std::nullopt;
  return TCharsetConverter(found->second.get());
}

TConversionStop TCharsetConverter::Convert(std::string_view& input, std::string& out) {
  if (input.empty()) return TConversionStop::Done;
  const auto* conversion = static_cast<const TConversion*>(converter_);
  return conversion->fromUtf8 ? FromUtf8(conversion->codePage, input, out) : ToUtf8(conversion->codePage, input, out);
}

void TCharsetConverter::Finish(std::string& /*out*/) {}
