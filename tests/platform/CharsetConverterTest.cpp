/*
 * Checks that conversion appends its output, moves the input view past what it has taken and
 * reports why it stopped, that unsuitable charset names are refused, and that shift state stays
 * within one converter. Each test opens a converter with the target charset first, then calls
 * Convert, and Finish where the output must return to its initial state.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/CharsetConverter.h"

namespace {

TEST(CharsetConverter, StopsAtTheSequenceItCannotTake) {
  struct {
    const char* to;
    const char* from;
    std::string input;
    std::string out;
    TConversionStop stop;
    // What is left of the input when Convert returns; it starts at the sequence that stopped it.
    // For "a", a euro sign and "b" to ISO-8859-1, "a" is written and the rest begins at the euro
    // sign's first byte. In the ISO-2022-JP case the escape sequence is consumed and only the lone
    // half of a two-byte character remains.
    std::string rest;
    // clang-format off
  } cases[] = {
      {"UTF-8", "KOI8-R", "\xF0\xD2", "\xD0\x9F\xD1\x80", TConversionStop::Done, ""},
      {"ISO-8859-1", "UTF-8", "a\xE2\x82\xAC" "b", "a", TConversionStop::Unconvertible, "\xE2\x82\xAC" "b"},
      {"UTF-16LE", "UTF-8", "a\xFF" "b", std::string("a\0", 2), TConversionStop::Unconvertible, "\xFF" "b"},
      {"UTF-8", "ISO-2022-JP", "x\x1B$B$", "x", TConversionStop::Incomplete, "$"},
      {"UTF-8", "ISO-8859-1", "", "", TConversionStop::Done, ""},
  };
  // clang-format on
  for (const auto& c : cases) {
    std::optional<TCharsetConverter> converter = TCharsetConverter::Open(c.to, c.from);
    ASSERT_TRUE(converter) << c.from << " -> " << c.to;
    std::string_view input = c.input;
    // Text already in the output must survive, which shows that Convert appends.
    std::string out = "kept ";
    EXPECT_EQ(converter->Convert(input, out), c.stop) << c.from << " -> " << c.to;
    EXPECT_EQ(out, "kept " + c.out) << c.from << " -> " << c.to;
    EXPECT_EQ(input, c.rest) << c.from << " -> " << c.to;
  }
}

TEST(CharsetConverter, OpensOnlyPlainNamesTheSystemKnows) {
  // Names come from message headers: converter options and the empty name (the locale's
  // charset) must not reach the system's converter.
  const std::string names[] = {"", "UTF-8//TRANSLIT", "ISO-8859-1//IGNORE", "x-unknown", std::string(65, 'A')};
  for (const std::string& name : names) {
    // Each name is tried as the target and then as the source, as both have to be checked.
    EXPECT_FALSE(TCharsetConverter::Open(name, "UTF-8")) << name;
    EXPECT_FALSE(TCharsetConverter::Open("UTF-8", name)) << name;
  }
  EXPECT_TRUE(TCharsetConverter::Open("windows-1251", "UTF-8"));
}

TEST(CharsetConverter, EachOpeningStartsInTheInitialShiftState) {
  std::optional<TCharsetConverter> first = TCharsetConverter::Open("ISO-2022-JP", "UTF-8");
  ASSERT_TRUE(first);
  std::string_view kanji = "\xE6\x97\xA5";
  std::string out;
  ASSERT_EQ(first->Convert(kanji, out), TConversionStop::Done);
  EXPECT_EQ(out, "\x1B$BF|");  // left in the two-byte state, as a cut-off conversion would

  // Opened while the first converter still exists in its two-byte state. If they shared that
  // state, an escape sequence would come before the "a" below.
  std::optional<TCharsetConverter> second = TCharsetConverter::Open("ISO-2022-JP", "UTF-8");
  ASSERT_TRUE(second);
  std::string_view letter = "a";
  out.clear();
  ASSERT_EQ(second->Convert(letter, out), TConversionStop::Done);
  EXPECT_EQ(out, "a");

  // The first conversion advanced this view to its end, so it is set again.
  kanji = "\xE6\x97\xA5";
  second->Convert(kanji, out);
  // Convert leaves the output in the two-byte state; Finish adds the escape sequence back to
  // ASCII, without which later text would be misread.
  second->Finish(out);
  EXPECT_EQ(out, "a\x1B$BF|\x1B(B");
}

}  // namespace
