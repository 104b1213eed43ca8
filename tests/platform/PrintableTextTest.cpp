// Control bytes of a peer's text never reach a terminal, a log or a box as they are.
#include <gtest/gtest.h>

#include "platform/PrintableText.h"

namespace {

TEST(EscapeControls, EscapesControlBytesKeepsLettersAndTheChosenBreaks) {
  struct Case {
    std::string text;
    TLineBreaks breaks;
    std::string shown;
  };
  const std::string attack = "550 \x1b]0;owned\x07\x1b[2J\rMail sent OK\x7f";
  const Case cases[] = {
      {attack, TLineBreaks::Escape, "550 \\x1B]0;owned\\x07\\x1B[2J\\x0DMail sent OK\\x7F"},
      {"Grüße, 日本\t!", TLineBreaks::Escape, "Grüße, 日本\\x09!"},
      {std::string("a\0b", 3), TLineBreaks::Escape, "a\\x00b"},
      {"a\r\nb", TLineBreaks::Escape, "a\\x0D\\x0Ab"},
      // Only whole CR LF pairs are the program's breaks between reply lines.
      {"one\r\ntwo\rthree\nfour\r\r\n", TLineBreaks::KeepCrLfPairs, "one\r\ntwo\\x0Dthree\\x0Afour\\x0D\r\n"},
      {"Fehler:\rone\r\n\x1b[Ktwo\n", TLineBreaks::Keep, "Fehler:\rone\r\n\\x1B[Ktwo\n"},
      {"550 no\r\n\x1b[2Jforged", TLineBreaks::ToBlanks, "550 no  \\x1B[2Jforged"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeControls(c.text, c.breaks), c.shown) << c.shown;
}

}  // namespace
