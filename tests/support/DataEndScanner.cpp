#include "tests/support/DataEndScanner.h"

#include <string_view>

namespace {

constexpr std::string_view kTerminator = "\r\n.\r\n";

// The automaton of the terminator: how much of it matches after one more byte.
std::size_t Advance(std::size_t matched, char c) {
  for (std::size_t length = matched + 1; length > 0; --length) {
    // Does the terminator's prefix of `length` bytes end the text prefix(matched) + c?
    if (kTerminator[length - 1] != c) continue;
    const std::string_view before = kTerminator.substr(0, length - 1);
    if (kTerminator.substr(0, matched).ends_with(before)) return length;
  }
  return 0;
}

}  // namespace

std::size_t DataEndScanner::Feed(const char* data, std::size_t size) {
  // A terminator begun in an earlier chunk ends within the first four bytes of this one.
  const std::size_t head = size < kTerminator.size() - 1 ? size : kTerminator.size() - 1;
  std::size_t state = matched_;
  for (std::size_t i = 0; i < head; ++i) {
    state = Advance(state, data[i]);
    if (state == kTerminator.size()) {
      matched_ = 2;
      return i + 1;
    }
  }
  if (const std::size_t found = std::string_view(data, size).find(kTerminator); found != std::string_view::npos) {
    matched_ = 2;
    return found + kTerminator.size();
  }
  if (size > head) {
    // Only the last four bytes can start a terminator that the next chunk completes.
    state = 0;
    for (std::size_t i = size - head; i < size; ++i) state = Advance(state, data[i]);
  }
  matched_ = state;
  return npos;
}
