#include <gtest/gtest.h>

#include "send/HtmlToText.h"

namespace {

struct Case {
  const char* html;
  const char* text;
};

class HtmlToTextCases : public ::testing::TestWithParam<Case> {};

TEST_P(HtmlToTextCases, RendersAsPlainText) { EXPECT_EQ(HtmlToText(GetParam().html), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    All, HtmlToTextCases,
    ::testing::Values(Case{"", ""}, Case{"<p>Hallo</p>Welt", "Hallo\rWelt"}, Case{"a<Br>b<bR>c</P>", "a\rb\rc\r"},
                      Case{"a<br/>b", "ab"},  // tags with a slash are dropped without a break
                      Case{"x<!-- hidden -->y", "xy"},
                      Case{"x<!-->y", "xy"},  // the end marker may overlap the start marker
                      Case{"a<!-- one -->b<!-- two -->c", "abc"},
                      Case{"a<!<!-- x -->-- y -->b", "ab"},  // joining around a removal forms a new comment
                      Case{"a<!-- open b", "a"},             // unterminated: kept, then dropped as a tag
                      Case{"a/* css */b/*/c", "abc"}, Case{"&NBSP;&Quot;x&quot;", " \"x\""},
                      Case{"&uuml;&Uuml;&UUML;", "\u00fc\u00dc&UUML;"},  // umlaut entities match exactly
                      Case{"&SZLIG;&Copy;", "\u00df\u00a9"}, Case{"&lt;b&gt; &amp;", "&lt;b&gt; &amp;"},
                      Case{"a > b", "a  b"},     // a lone '>' is lost
                      Case{"<<b>x</b>>y", "y"},  // nesting keeps text inside dropped
                      Case{"keep<never closed", "keep"}, Case{"Zeile 1\r\nZeile 2", "Zeile 1\r\nZeile 2"}));

TEST(HtmlToText, HandlesLargeBodiesWithManyCommentsInLinearTime) {
  std::string html;
  for (int i = 0; i < 200000; ++i) html += "<!--c-->t";
  EXPECT_EQ(HtmlToText(html), std::string(200000, 't'));
}

}  // namespace
