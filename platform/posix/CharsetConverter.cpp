#include "platform/CharsetConverter.h"

#include <iconv.h>

#include <cerrno>
#include <map>
#include <utility>

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// Only plain names reach iconv, never its "//" options nor the empty name (which would mean
// the locale's charset).
bool IsPlainCharsetName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
              c == '.' || c == ':' || c == '+' || c == '(' || c == ')';
    if (!ok) return false;
  }
  return true;
}

// Each direction and name is opened once per thread and reset before use. Unknown names are
// remembered as such.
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

// Runs the converter over the input (a null input flushes its shift state), appending to out
// and growing it as needed. Returns 0, or the errno of an input it cannot take.
int Run(iconv_t cd, const char*& in, size_t& inLeft, std::string& out) {
  size_t used = out.size();
  out.resize(used + 16 + inLeft * 4);
  for (;;) {
    char* outPtr = out.data() + used;
    size_t outLeft = out.size() - used;
    size_t result = in ? iconv(cd, const_cast<char**>(&in), &inLeft, &outPtr, &outLeft)
                       : iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    int error = errno;
    used = static_cast<size_t>(outPtr - out.data());
    if (result != static_cast<size_t>(-1) || error != E2BIG) {
      out.resize(used);
      return result != static_cast<size_t>(-1) ? 0 : error;
    }
    out.resize(out.size() * 2);
  }
}

}  // namespace

std::optional<TCharsetConverter> TCharsetConverter::Open(std::string_view to, std::string_view from) {
  thread_local TConverterCache cache;
  iconv_t cd = cache.Get(to, from);
  if (cd == kNoConverter) return std::nullopt;
  return TCharsetConverter(cd);
}

TConversionStop TCharsetConverter::Convert(std::string_view& input, std::string& out) {
  if (input.empty()) return TConversionStop::Done;  // a null pointer would mean a flush to iconv
  const char* in = input.data();
  size_t inLeft = input.size();
  int error = Run(static_cast<iconv_t>(converter_), in, inLeft, out);
  input = input.substr(input.size() - inLeft);
  if (error == 0) return TConversionStop::Done;
  return error == EINVAL ? TConversionStop::Incomplete : TConversionStop::Unconvertible;
}

void TCharsetConverter::Finish(std::string& out) {
  const char* none = nullptr;
  size_t noneLeft = 0;
  Run(static_cast<iconv_t>(converter_), none, noneLeft, out);
}
