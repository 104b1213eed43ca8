#pragma once
// Finds the end of a DATA body, the line "." (CRLF "." CRLF), in a stream that arrives
// in chunks of any size, without copying it: the fast path of the discard sink.
//
//   DataEndScanner scanner;              // the body starts at the beginning of a line
//   std::size_t end = scanner.Feed(chunk, size);
//   if (end != DataEndScanner::npos) ... // the terminator ends at chunk[end - 1]
#include <cstddef>

class DataEndScanner {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  // Returns the offset just past the terminator's final LF in this chunk, or npos.
  std::size_t Feed(const char* data, std::size_t size);

 private:
  // Bytes of "\r\n.\r\n" matched at the end of what was fed so far. A body starts a
  // line, as if a CRLF came just before it.
  std::size_t matched_ = 2;
};
