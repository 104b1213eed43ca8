#include "windows/logic/PortText.h"

#include <charconv>

#include "platform/AsciiText.h"

std::optional<int> PortNumber(std::string_view text) {
  text = TrimView(text);
  const bool plus = !text.empty() && text.front() == '+';
  if (plus) text.remove_prefix(1);
  // from_chars takes a minus but no plus; a sign needs digits right after it.
  if (text.empty() || (plus && text.front() == '-')) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}
