#include "coders/CharsetConversion.h"

#include <iconv.h>

#include <cerrno>
#include <map>

#include "platform/AsciiText.h"
#include "platform/Utf8.h"

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// Names come from message headers too: only plain names reach iconv, never its "//" options
// nor the empty name (which would mean the locale's charset).
bool IsPlainCharsetName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
              c == '.' || c == ':' || c == '+' || c == '(' || c == ')';
    if (!ok) return false;
  }
  return true;
}

// Opening a converter costs far more than a short conversion, so each direction and name is
// opened once per thread and reset before use. Unknown names are remembered as such.
class TConverterCache {
 public:
  ~TConverterCache() {
    for (auto& [names, cd] : converters_) {
      if (cd != kNoConverter) iconv_close(cd);
    }
  }

  iconv_t Get(std::string_view to, std::string_view from) {
    auto key = std::make_pair(std::string(to), std::string(from));
    auto found = converters_.find(key);
    if (found == converters_.end()) {
      bool plain = IsPlainCharsetName(to) && IsPlainCharsetName(from);
      iconv_t cd = plain ? iconv_open(key.first.c_str(), key.second.c_str()) : kNoConverter;
      found = converters_.emplace(std::move(key), cd).first;
    }
    if (found->second != kNoConverter) iconv(found->second, nullptr, nullptr, nullptr, nullptr);
    return found->second;
  }

 private:
  std::map<std::pair<std::string, std::string>, iconv_t> converters_;
};

iconv_t Converter(std::string_view to, std::string_view from) {
  thread_local TConverterCache cache;
  return cache.Get(to, from);
}

// Runs the converter over the input (a null input flushes its shift state) into out at used,
// growing out as needed. Returns 0, or the errno of an input it cannot take.
int Run(iconv_t cd, const char*& in, size_t& inLeft, std::string& out, size_t& used) {
  if (out.size() < used + 16 + inLeft * 4) out.resize(used + 16 + inLeft * 4);
  for (;;) {
    char* outPtr = out.data() + used;
    size_t outLeft = out.size() - used;
    size_t result = in ? iconv(cd, const_cast<char**>(&in), &inLeft, &outPtr, &outLeft)
                       : iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    int error = errno;
    used = static_cast<size_t>(outPtr - out.data());
    if (result != static_cast<size_t>(-1)) return 0;
    if (error != E2BIG) return error;
    out.resize(out.size() * 2);
  }
}

size_t Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// The two charsets of nearly every header, done without iconv's detour through UCS-4.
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
  iconv_t cd = Converter(charset, "UTF-8");
  if (cd == kNoConverter) return std::nullopt;
  std::string input = SanitizeUtf8(text);
  const char* in = input.data();
  size_t inLeft = input.size();
  std::string out;
  size_t used = 0;
  while (Run(cd, in, inLeft, out, used) != 0) {
    // A character the charset has no place for: a '?' in the charset's own form instead.
    if (lost) *lost = true;
    size_t skip = std::min(inLeft, Utf8SequenceLength(static_cast<unsigned char>(*in)));
    const char* question = "?";
    size_t questionLeft = 1;
    Run(cd, question, questionLeft, out, used);
    in += skip;
    inLeft -= skip;
  }
  const char* flush = nullptr;
  size_t none = 0;
  Run(cd, flush, none, out, used);  // back to the initial shift state
  out.resize(used);
  return out;
}

std::optional<std::string> ConvertToUtf8(std::string_view charset, std::string_view bytes) {
  if (IsUtf8(charset)) return SanitizeUtf8(bytes);
  if (IsLatin1(charset)) return Latin1ToUtf8(bytes);
  iconv_t cd = Converter("UTF-8", charset);
  if (cd == kNoConverter) return std::nullopt;
  const char* in = bytes.data();
  size_t inLeft = bytes.size();
  std::string out;
  size_t used = 0;
  while (int error = Run(cd, in, inLeft, out, used)) {
    out.resize(used);
    AppendUtf8(out, kReplacementChar);
    used = out.size();
    if (error == EINVAL) break;  // an incomplete sequence at the end
    ++in;
    --inLeft;
  }
  out.resize(used);
  return out;
}
