/*
 * Picks string values out of flat JSON objects with a small forward-only reader. AtValue walks the
 * top-level keys and returns a reader standing just behind the wanted key's colon, from which the
 * two public functions read a string or an array of strings. Malformed input met on the way gives
 * nothing instead of an exception.
 */
#include "tests/support/JsonStrings.h"

#include <cctype>
#include <cstdint>

#include "platform/Utf8.h"

namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  void SkipSpace() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }

  // Skips white space even when the character does not match, but consumes nothing else, so
  // callers can try one character after another.
  bool Take(char c) {
    SkipSpace();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  // Skip can step one past the end after trailing space, so equality would not be enough here.
  bool AtEnd() const { return pos_ >= text_.size(); }
  void Skip() { ++pos_; }

  std::optional<std::string> String() {
    if (!Take('"')) return std::nullopt;
    std::string out;
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) return std::nullopt;
      const char escaped = text_[pos_++];
      switch (escaped) {
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          std::optional<std::uint32_t> code = Hex4();
          if (code && *code >= 0xD800 && *code < 0xDC00 && text_.substr(pos_, 2) == "\\u") {
            pos_ += 2;
            const std::optional<std::uint32_t> low = Hex4();
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
            // Joins a surrogate pair: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
          }
          if (!code) return std::nullopt;
          AppendUtf8(out, *code);
          break;
        }
        default: out += escaped; break;  // \" \\ \/
      }
    }
    return std::nullopt;
  }

 private:
  std::optional<std::uint32_t> Hex4() {
    // Checked up front, so the loop cannot read past the end of the text.
    if (pos_ + 4 > text_.size()) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_++];
      if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
      value = value * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10));
    }
    return value;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// A reader placed at the value of the key in the top-level object, or nothing.
std::optional<Reader> AtValue(std::string_view json, std::string_view key) {
  Reader reader(json);
  if (!reader.Take('{')) return std::nullopt;
  // Keys are compared at the top level only; values that are not strings are skipped
  // up to the next comma, which is enough for the flat objects we write.
  while (!reader.AtEnd()) {
    const std::optional<std::string> name = reader.String();
    if (!name || !reader.Take(':')) return std::nullopt;
    // With duplicate keys the first one wins.
    if (*name == key) return reader;
    int depth = 0;
    while (!reader.AtEnd()) {
      reader.SkipSpace();
      // Only a comma or brace outside nested values ends the value; deeper ones belong to it.
      if (depth == 0 && (reader.Take(',') || reader.Take('}'))) break;
      if (reader.Take('[') || reader.Take('{')) {
        ++depth;
      } else if (reader.Take(']') || reader.Take('}')) {
        // Strings are read whole in the next branch, so brackets and commas inside them do not
        // disturb the depth.
        --depth;
      } else if (!reader.String()) {
        reader.Skip();
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> JsonStringValue(std::string_view json, std::string_view key) {
  std::optional<Reader> reader = AtValue(json, key);
  return reader ? reader->String() : std::nullopt;
}

std::optional<std::vector<std::string>> JsonStringArray(std::string_view json, std::string_view key) {
  std::optional<Reader> reader = AtValue(json, key);
  if (!reader || !reader->Take('[')) return std::nullopt;
  std::vector<std::string> items;
  // An empty array is a valid result, distinct from nothing.
  if (reader->Take(']')) return items;
  do {
    std::optional<std::string> item = reader->String();
    // Also turns down a trailing comma, as no string follows it.
    if (!item) return std::nullopt;
    items.push_back(std::move(*item));
  } while (reader->Take(','));
  if (!reader->Take(']')) return std::nullopt;
  return items;
}
