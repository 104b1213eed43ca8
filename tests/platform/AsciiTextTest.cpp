// Names, keywords and charsets compare without regard to ASCII case only; trimming keeps
// what the caller's blank set does not name.
#include <gtest/gtest.h>

#include "platform/AsciiText.h"

namespace {

using namespace std::string_literals;

TEST(AsciiText, ComparesIgnoringAsciiCaseOnly) {
  struct Case {
    std::string a, b;
    bool same;
  };
  const Case cases[] = {
      {"PIPELINING", "pipelining", true},
      {"utf-8", "UTF-8", true},
      {"Grüße", "GRüSSE", false},
      {"ä", "Ä", false},
      {"[", "{", false},
      {"SIZE", "SIZE ", false},
      {"UTF-8\0a"s, "UTF-8\0b"s, false},
      {"", "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameTextAscii(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(CompareTextAscii(c.a, c.b) == 0, c.same) << c.a << " / " << c.b;
  }
  EXPECT_TRUE(StartsWithTextAscii("size 1000", "SIZE "));
  EXPECT_TRUE(StartsWithTextAscii("AUTH", "auth"));
  EXPECT_FALSE(StartsWithTextAscii("AUT", "AUTH"));
  EXPECT_EQ(LowerCaseAscii("Text/HTML; Ä"), "text/html; Ä");
  EXPECT_EQ(UpperCaseAscii("windows-1252 ß"), "WINDOWS-1252 ß");
}

TEST(AsciiText, TrimsOnlyTheChosenBlanks) {
  EXPECT_EQ(TrimView(" \t\r\n\x01 a b \x1f\r\n"), "a b");
  EXPECT_EQ(TrimLeftView("  a  "), "a  ");
  EXPECT_EQ(TrimRightView("  a \r\n"), "  a");
  EXPECT_EQ(TrimText(" \x7f\xc3\xa4 "), "\x7f\xc3\xa4");
  EXPECT_EQ(TrimView(" \r\n"), "");
  // An envelope address keeps a line break at its end, so that the address check refuses it.
  EXPECT_EQ(TrimView(" \tuser@example.org\r\n ", IsSpaceOrTab), "user@example.org\r\n");
  EXPECT_EQ(TrimView(" \t ", IsSpaceOrTab), "");
}

}  // namespace
