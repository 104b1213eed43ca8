#include <gtest/gtest.h>

#include <string>

#include "tests/support/DataEndScanner.h"

namespace {

// Feeds the stream split into two chunks at `split`; returns where the terminator ends
// in the whole stream, or npos.
std::size_t EndWhenSplitAt(const std::string& stream, std::size_t split) {
  DataEndScanner scanner;
  const std::size_t first = scanner.Feed(stream.data(), split);
  if (first != DataEndScanner::npos) return first;
  const std::size_t second = scanner.Feed(stream.data() + split, stream.size() - split);
  return second == DataEndScanner::npos ? second : split + second;
}

TEST(DataEndScannerTest, FindsTheFirstTerminatorWhereverTheChunksSplit) {
  struct Case {
    std::string stream;
    std::size_t end;
  };
  const Case cases[] = {
      {".\r\n", 3},  // empty body
      {"a\r\n.\r\nQUIT\r\n", 6},
      {"a\r\n..\r\n.\r\n", 10},  // a stuffed line is no terminator
      {"\r\n.\r\n", 5},          // body of one empty line
      {"a\r\n.x\r\nb\r\n.\r\n", 13},
      {"a\n.\r\nb\r\n.\r\n", 11},  // a bare LF starts no line
      {"a\r\n.\rb\r\n.\r\n", 11},
      {"a\r\n.\r\n.\r\n", 6},
      {"a\r\n\r\n.\r\n", 8},
      {"abc\r\n.", DataEndScanner::npos},
      {"abc\r\n.\n", DataEndScanner::npos},
  };
  for (const Case& c : cases)
    for (std::size_t split = 0; split <= c.stream.size(); ++split)
      EXPECT_EQ(EndWhenSplitAt(c.stream, split), c.end)
          << "stream " << testing::PrintToString(c.stream) << " split at " << split;
}

TEST(DataEndScannerTest, FindsATerminatorFedByteByByte) {
  const std::string stream = std::string(100, 'x') + "\r\n.\r\n";
  DataEndScanner scanner;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    const std::size_t end = scanner.Feed(&stream[i], 1);
    if (end != DataEndScanner::npos) {
      EXPECT_EQ(i + end, stream.size());
      return;
    }
  }
  ADD_FAILURE() << "terminator not found";
}

}  // namespace
