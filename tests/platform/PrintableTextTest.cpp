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

// C1 controls and the characters that turn the direction of a line are invisible or act on
// the terminal: they are shown as their code point; the letters around them stay.
TEST(EscapeControls, EscapesC1ControlsAndBidirectionalFormatting) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"550 \u202Efdp.exe", "550 \\u202Efdp.exe"},  // RIGHT-TO-LEFT OVERRIDE, as UTF-8 E2 80 AE
      {"\u202A\u202B\u202C\u202D", "\\u202A\\u202B\\u202C\\u202D"},
      {"\u2066a\u2067b\u2068c\u2069", "\\u2066a\\u2067b\\u2068c\\u2069"},
      {"\u200E\u200F\u061C", "\\u200E\\u200F\\u061C"},
      {"\u0080\u0085\u009B[2J\u009F", "\\u0080\\u0085\\u009B[2J\\u009F"},  // C2 80 .. C2 9F
      // Neighbours of the escaped ranges stay: NBSP, zero-width joiner, en dash, Arabic letters.
      {"\u00A0\u200D\u2013\u202F\u2065\u206A\u0628", "\u00A0\u200D\u2013\u202F\u2065\u206A\u0628"},
      // A lone byte 0x9B is CSI to an 8-bit terminal; a lone Latin-1 letter stays as it was.
      {"a\x9B"
       "2Jb\xE4\xFF",
       "a\\x9B"
       "2Jb\xE4\xFF"},
      // The bytes of a broken sequence are lone bytes too.
      {"\xE2\x80", "\xE2\\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeControls(c.text, TLineBreaks::Escape), c.shown) << c.shown;
}

}  // namespace
