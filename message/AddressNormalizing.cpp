#include "message/AddressNormalizing.h"

namespace {

constexpr bool IsSeparator(char c) { return c == ',' || c == ';'; }

// Where the item that starts at start ends (its separator or the end of the text), and
// where its first "<" outside quotes stands (npos when it has none).
struct TItemShape {
  size_t end;
  size_t angle;
};

TItemShape ShapeOf(std::string_view text, size_t start) {
  TItemShape shape{text.size(), std::string_view::npos};
  bool inQuote = false;
  for (size_t i = start; i < text.size(); ++i) {
    const char c = text[i];
    if (inQuote) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inQuote = false;
    } else if (c == '"') {
      inQuote = true;
    } else if (c == '<' && shape.angle == std::string_view::npos) {
      shape.angle = i;
    } else if (IsSeparator(c)) {
      shape.end = i;
      break;
    }
  }
  return shape;
}

}  // namespace

std::string NormalizeAddresses(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  while (start < text.size()) {
    const TItemShape item = ShapeOf(text, start);
    bool inQuote = false;
    for (size_t i = start; i < item.end; ++i) {
      const char c = text[i];
      if (inQuote) {
        out += c;
        if (c == '\\' && i + 1 < item.end)
          out += text[++i];
        else if (c == '"')
          inQuote = false;
        continue;
      }
      if (c == '"') inQuote = true;
      // A blank counts only in the display name, that is before the item's "<".
      if (c == ' ' && (item.angle == std::string_view::npos || i > item.angle)) continue;
      out += c;
    }
    if (item.end < text.size()) out += ',';
    start = item.end + 1;
  }
  return out;
}
