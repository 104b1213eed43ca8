// The byte queue under the connection.
#include <gtest/gtest.h>

#include "smtp/connection/VqBuffer.h"

namespace {

// Fills a TVqBuffer and drains it again, checking that bytes leave in the order they came, that a
// search finds a terminator from a given offset on, and that bad arguments raise an exception.
TEST(Buffer, QueueKeepsOrderAcrossCompaction) {
  TVqBuffer buffer;
  int64_t extracted = 0;
  buffer.OnExtract = [&](int64_t count) { extracted += count; };
  std::string all;
  for (int i = 0; i < 1000; ++i) {
    std::string chunk = std::to_string(i) + ";";
    buffer.Append(chunk);
    all += chunk;
  }
  // Reads of seven bytes do not line up with the chunks, which are two to four bytes long ("0;" to
  // "999;"), so pieces span chunk borders.
  std::string out;
  while (!buffer.Empty()) out += buffer.Extract(std::min<int32_t>(7, buffer.Size()));
  EXPECT_EQ(out, all);
  EXPECT_EQ(extracted, static_cast<int64_t>(all.size()));
}

TEST(Buffer, SearchFromAnOffset) {
  TVqBuffer buffer;
  buffer.Append("ab\r\ncd\r\n");
  EXPECT_EQ(buffer.IndexOf("\r\n"), 2);
  EXPECT_EQ(buffer.IndexOf("\r\n", 3), 6);
  EXPECT_EQ(buffer.IndexOf("x"), -1);
}

TEST(Buffer, MisuseIsRefusedWithItsMessage) {
  TVqBuffer buffer;
  buffer.Append("abc");
  struct {
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {[&] { buffer.Extract(5); }, "Not enough data in buffer. (5/3)"},
      {[&] { buffer.IndexOf(""); }, "Buffer terminator must be specified."},
      {[&] { buffer.IndexOf("a", 4); }, "Buffer start position is invalid."},
      {[&] { buffer.IndexOf("a", -1); }, "Buffer start position is invalid."},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no exception for " << c.message;
    } catch (const EVqException& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // Extract() without a count takes all that is left, so "abc" shows that the refused Extract(5)
  // removed nothing.
  EXPECT_EQ(buffer.Extract(), "abc");
}

}  // namespace
