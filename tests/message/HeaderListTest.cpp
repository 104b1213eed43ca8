/*
 * Checks how header lines are folded, stored and read back, and how parameters inside a header
 * value are replaced. SetHeaderValue folds a value into list entries whose continuations begin
 * with a blank, and GetHeaderValue joins them again, so both must agree on where a header ends.
 * FoldLine and ReplaceParam are also called directly, where exact break points and quoting matter.
 */
#include <gtest/gtest.h>

#include "message/HeaderFolding.h"
#include "message/VqHeaderList.h"

namespace {

constexpr std::string_view kBoundary = "Yx2Lp0Qw8=_kT4vN7rB1cZ5mH9sD3fG6jA";  // 34 characters

TEST(HeaderListTest, SettingAgainKeepsPositionAndEmptyValueRemovesContinuations) {
  TVqHeaderList list;
  list.SetHeaderValue("Subject", "first");
  // Unfolded, this line has 4 + 60 + 2 + 60 = 126 characters, so it takes two entries. Emptying To
  // must remove both, or the second would become a continuation of Subject.
  list.SetHeaderValue("To", std::string(60, 'a') + ", " + std::string(60, 'b'));
  list.SetHeaderValue("Date", "today");
  ASSERT_EQ(list.Count(), 4u);  // To is folded into two lines
  list.SetHeaderValue("Subject", "second");
  EXPECT_EQ(list[0], "Subject: second");
  list.SetHeaderValue("To", "");
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"Subject: second", "Date: today"}));
  list.SetHeaderValue("Missing", "");
  EXPECT_EQ(list.Count(), 2u);
}

TEST(HeaderListTest, FindsNamesWithoutRegardToCase) {
  TVqHeaderList list;
  list.Add("no colon here");
  list.Add("Message-Id: <a@b>");
  EXPECT_EQ(list.FindHeader("MESSAGE-ID"), 1);
  EXPECT_EQ(list.FindHeader("Message"), -1);
  EXPECT_EQ(list.GetHeaderValue("message-id"), "<a@b>");
  EXPECT_EQ(list.GetHeaderValue("X-None"), "");
}

TEST(HeaderListTest, FoldedValueReadsBackJoinedBySingleSpaces) {
  TVqHeaderList list;
  list.Add("Subject:   one  ");
  list.Add(" \t two ");
  list.Add("\tthree");
  list.Add("Next: x");
  EXPECT_EQ(list.GetHeaderValue("Subject"), "one two three");
}

// The name and four addresses with their commas would make 79 characters, so the first line holds
// three at most. A continuation begins with exactly one blank, standing for the one after the
// comma, which lets the value read back unchanged.
TEST(HeaderListTest, LongAddressListFoldsAtCommasWithinWidth) {
  std::string value;
  for (int i = 0; i < 20; ++i) value += (i ? ", " : "") + std::string("user") + std::to_string(i) + "@example.org";
  TVqHeaderList list;
  list.SetHeaderValue("To", value);
  ASSERT_GT(list.Count(), 3u);
  EXPECT_EQ(list[0].back(), ',');
  for (size_t i = 0; i < list.Count(); ++i) {
    EXPECT_LE(list[i].size(), 78u) << list[i];
    if (i > 0) {
      EXPECT_EQ(list[i][0], ' ');
      EXPECT_NE(list[i][1], ' ');
    }
  }
  EXPECT_EQ(list.GetHeaderValue("To"), value);
}

TEST(HeaderListTest, QuotedBoundaryIsNeverBroken) {
  for (std::string_view type : {"multipart/alternative", "multipart/mixed"}) {
    std::string value = std::string(type) + "; boundary=\"" + std::string(kBoundary) + "\"";
    TVqHeaderList list;
    list.SetHeaderValue("Content-Type", value);
    ASSERT_EQ(list.Count(), 1u) << type;
    EXPECT_EQ(list[0], "Content-Type: " + value);
  }
  // The sum is 14 + 21 + 12 + 34 + 1: longer than 78 and still one line. With multipart/mixed it
  // is 76 and would fit anyway.
  EXPECT_EQ(("Content-Type: multipart/alternative; boundary=\"" + std::string(kBoundary) + "\"").size(), 82u);
}

TEST(HeaderListTest, LineWithoutBreakPointStaysLongUntilTheNextOne) {
  std::string word(100, 'x');
  std::vector<std::string> lines = FoldLine("X-Long: " + word + " tail");
  EXPECT_EQ(lines, (std::vector<std::string>{"X-Long:", " " + word, " tail"}));
}

TEST(HeaderListTest, EncodedWordsAreNotBrokenAtTheirCommas) {
  // The word has 70 characters; with "Subject: " and the comma behind it that makes 80. The break
  // goes to the blank after the colon, because a word cut at its inner comma could no longer be
  // decoded.
  std::string word = "=?UTF-8?Q?=D0=9F=D1=80=D0=B8=D0=B2=D0=B5=D1=82,_=D0=BC=D0=B8=D1=80!_?=";
  std::vector<std::string> lines = FoldLine("Subject: " + word + ", x" + std::string(70, 'y'));
  EXPECT_EQ(lines, (std::vector<std::string>{"Subject:", " " + word + ",", " x" + std::string(70, 'y')}));
  // A quote inside an encoded word opens no quoted section that would stop folding.
  std::string quoted = "=?UTF-8?Q?=22Gr=C3=BC=C3=9Fe\"?=";
  lines = FoldLine("Subject: " + quoted + " " + std::string(70, 'y') + " z");
  EXPECT_EQ(lines, (std::vector<std::string>{"Subject: " + quoted, " " + std::string(70, 'y') + " z"}));
}

TEST(HeaderListTest, ShortLinesAndLinesAtTheWidth) {
  using Lines = std::vector<std::string>;
  const std::string start = "Subject: a ";
  struct Case {
    std::string line;
    Lines pieces;
  };
  // An empty line gives no piece, a line of blanks one empty piece. 78 characters still fit, 80
  // are broken at the blank. A lone LF splits too, but FoldLine puts no blank before the b.
  const Case cases[] = {
      {"", {}},
      {"   ", {""}},
      {"Subject: Hallo \t ", {"Subject: Hallo"}},
      {start + std::string(66, 'b'), {start + std::string(66, 'b')}},  // 77 characters
      {start + std::string(67, 'b'), {start + std::string(67, 'b')}},  // 78
      {start + std::string(69, 'b'), {"Subject: a", " " + std::string(69, 'b')}},
      {"Subject: a\nb", {"Subject: a", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(FoldLine(c.line), c.pieces) << c.line;
}

TEST(HeaderListTest, ExistingBreaksAreKept) {
  std::vector<std::string> lines = FoldLine("Subject: =?a?Q?x?=\r\n =?a?Q?y?=");
  EXPECT_EQ(lines, (std::vector<std::string>{"Subject: =?a?Q?x?=", " =?a?Q?y?="}));
}

TEST(HeaderListTest, LineEndsInAValueCannotStartANewHeaderOrEndTheHeader) {
  TVqHeaderList list;
  // Of the five pieces the empty one is dropped, since a blank line would end the header. The
  // later ones get a leading blank, which makes Bcc a continuation of Subject.
  list.SetHeaderValue("Subject", "hi\r\nBcc: victim@example.org\r\n\r\nbody\nmore");
  ASSERT_EQ(list.Count(), 4u);
  EXPECT_EQ(list[0], "Subject: hi");
  for (size_t i = 1; i < list.Count(); ++i) EXPECT_EQ(list[i][0], ' ') << list[i];
  EXPECT_EQ(list.FindHeader("Bcc"), -1);
}

TEST(HeaderListTest, SetHeaderParamQuotesByTheHeadersStyle) {
  TVqHeaderList list;
  list.SetHeaderValue("Content-Type", "multipart/mixed");
  list.SetHeaderParam("Content-Type", "boundary", "a=_b");
  EXPECT_EQ(list.GetHeaderValue("Content-Type"), "multipart/mixed; boundary=\"a=_b\"");
  EXPECT_EQ(list.GetHeaderParam("content-type", "BOUNDARY"), "a=_b");
  list.SetHeaderValue("Content-Type", "text/plain");
  list.SetHeaderParam("Content-Type", "charset", "");
  EXPECT_EQ(list.GetHeaderValue("Content-Type"), "text/plain");
  // Other headers of an RFC 822 list quote a full stop; Content-Type does not.
  list.SetHeaderValue("X-Thing", "v");
  list.SetHeaderParam("X-Thing", "file", "a.txt");
  list.SetHeaderParam("Content-Type", "name", "a.txt");
  EXPECT_EQ(list.GetHeaderValue("X-Thing"), "v; file=\"a.txt\"");
  EXPECT_EQ(list.GetHeaderValue("Content-Type"), "text/plain; name=a.txt");
}

TEST(HeaderParamsTest, ReplaceParamTable) {
  using enum TVqHeaderQuotingType;
  struct Case {
    std::string_view value, parameter, newValue;
    TVqHeaderQuotingType style;
    std::string_view expected;
  };
  // An existing parameter keeps the spelling of its name and its quotes, a missing one is
  // appended, and an empty new value removes it. The rest is rebuilt on the way: in the fifth row
  // =x has no name and y= no value, so both go, while z="" stays as z=. An open quote is closed.
  // The style decides the quoting: p=q stays bare under QuoteRFC822, although QuoteMIME quotes a
  // value with an equals sign.
  const Case cases[] = {
      {"text/plain; charset=us-ascii", "charset", "utf-8", QuoteMIME, "text/plain; charset=utf-8"},
      {"text/plain; CHARSET=\"x\"", "charset", "utf-8", QuoteMIME, "text/plain; CHARSET=\"utf-8\""},
      {"text/plain; charset=x; name=\"a b\"", "charset", "", QuoteMIME, "text/plain; name=\"a b\""},
      {"text/plain", "charset", "", QuoteMIME, "text/plain"},
      {"text/plain; =x; y=; z=\"\"", "a", "1", QuoteMIME, "text/plain; z=; a=1"},
      {"; name=x", "name", "y", QuoteMIME, ""},
      {"a; n=\"q\\\"x\\\\\"; m=1", "m", "2", QuoteMIME, "a; n=\"q\\\"x\\\\\"; m=2"},
      {"a", "n", "say \"hi\"", QuoteMIME, "a; n=\"say \\\"hi\\\"\""},
      {"a", "n", "x\ry", QuoteRFC822, "a; n=\"x\\\ry\""},
      {"a", "n", "x\ry", QuotePlain, "a; n=\"x\ry\""},
      {"a", "n", "p=q", QuoteRFC822, "a; n=p=q"},
      {"a", "n", "  padded  ", QuoteMIME, "a; n=padded"},
      {"a; n=\"unterminated", "m", "1", QuoteMIME, "a; n=\"unterminated\"; m=1"},
      {"a; n=\"x\\", "m", "1", QuoteMIME, "a; n=\"x\"; m=1"},
      {"a; b", "m", "1", QuoteMIME, "a; m=1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReplaceParam(c.value, c.parameter, c.newValue, c.style), c.expected) << c.value;
  }
}

// A type without a slash stands for the main type and needs a slash after it in the value, so
// textual/plain does not match text.
TEST(HeaderParamsTest, MediaTypeMatching) {
  EXPECT_TRUE(IsMediaType(" Multipart/Alternative; boundary=x", "multipart"));
  EXPECT_TRUE(IsMediaType("TEXT/PLAIN", "text/plain"));
  EXPECT_FALSE(IsMediaType("text/plainer", "text/plain"));
  EXPECT_FALSE(IsMediaType("textual/plain", "text"));
  EXPECT_FALSE(IsMediaType("text", "text"));
  EXPECT_EQ(MainValue("  text/html ; charset=x"), "text/html");
}

TEST(HeaderParamsTest, ArbitraryBytesNeverCrash) {
  std::string junk;
  // 7919 is odd, so 256 bytes in a row hold each byte value once, NUL, CR, LF and quotes included.
  // Results are dropped; the calls just have to return.
  for (int i = 0; i < 4000; ++i) junk += static_cast<char>((i * 7919) % 256);
  for (size_t cut = 0; cut < junk.size(); cut += 97) {
    std::string value = junk.substr(cut, 300);
    (void)ReplaceParam(value, "x", "y", TVqHeaderQuotingType::QuoteMIME);
    TVqHeaderList list;
    list.SetHeaderValue("X", value);
    (void)list.GetHeaderValue("X");
  }
}

}  // namespace
