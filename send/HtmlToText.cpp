#include "send/HtmlToText.h"

#include <array>
#include <utility>

#include "platform/AsciiText.h"

namespace {

// Removes every comment from `open` through the first `close` that begins at or after the
// comment's own start, always taking the first `open` of the text as it stands after the
// previous removal. Once an `open` has no `close`, the rest stays as it is.
// Runs in one pass: text is copied down in place, and a comment is dropped by moving the
// read position, so joining the text around a removal can form a new `open` as it would
// when searching the shortened text again.
std::string RemoveComments(std::string text, std::string_view open, std::string_view close) {
  size_t write = 0;
  size_t read = 0;
  const size_t n = text.size();
  auto endOfClose = [&](size_t from) -> size_t {  // end of the first close at or after the open
    for (size_t k = 0; k < open.size(); ++k) {
      std::string_view tail = open.substr(k);
      if (tail.size() >= close.size()) {
        if (tail.substr(0, close.size()) == close) return from;
        continue;
      }
      if (close.substr(0, tail.size()) != tail) continue;
      std::string_view rest = close.substr(tail.size());
      if (std::string_view(text).substr(from, rest.size()) == rest) return from + rest.size();
    }
    size_t at = text.find(close, from);
    return at == std::string::npos ? std::string::npos : at + close.size();
  };
  while (read < n) {
    text[write++] = text[read++];
    if (write < open.size() || std::string_view(text.data() + write - open.size(), open.size()) != open) {
      continue;
    }
    size_t end = endOfClose(read);
    if (end == std::string::npos) {
      // No end marker: stop removing, keep the rest.
      while (read < n) text[write++] = text[read++];
      break;
    }
    write -= open.size();
    read = end;
  }
  text.resize(write);
  return text;
}

std::string ReplaceAll(std::string_view text, std::string_view pattern, std::string_view replacement, bool ignoreCase) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    bool match = ignoreCase ? StartsWithTextAscii(text.substr(i), pattern) : text.substr(i, pattern.size()) == pattern;
    if (match) {
      out += replacement;
      i += pattern.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

struct Replacement {
  std::string_view pattern;
  std::string_view replacement;
  bool ignoreCase;
};

constexpr std::array<Replacement, 14> kReplacements = {{
    {"<br>", "\r", true},
    {"<BR>", "\r", true},
    {"</p>", "\r", true},
    {"</P>", "\r", true},
    {"&nbsp;", " ", true},
    {"&quot;", "\"", true},
    {"&uuml;", "\u00fc", false},
    {"&ouml;", "\u00f6", false},
    {"&auml;", "\u00e4", false},
    {"&szlig;", "\u00df", true},
    {"&Uuml;", "\u00dc", false},
    {"&Ouml;", "\u00d6", false},
    {"&Auml;", "\u00c4", false},
    {"&copy;", "\u00a9", true},
}};

std::string DropTags(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t depth = 0;
  for (char c : text) {
    if (c == '<') {
      ++depth;
    } else if (c == '>') {
      if (depth > 0) --depth;
    } else if (depth == 0) {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string HtmlToText(std::string_view html) {
  std::string text = RemoveComments(std::string(html), "<!--", "-->");
  text = RemoveComments(std::move(text), "/*", "*/");
  for (const Replacement& r : kReplacements) text = ReplaceAll(text, r.pattern, r.replacement, r.ignoreCase);
  return DropTags(text);
}
