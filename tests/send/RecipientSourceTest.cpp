// The addresses of a per-recipient run, from the To text and from a list file read as the
// run goes: the file gives exactly what its lines joined into the To text give.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/Parameters.h"
#include "send/RecipientSource.h"
#include "tests/support/RunVelquint.h"

namespace {

using ::testing::ElementsAre;

std::vector<std::string> Addresses(const TMailRequest& request) {
  TRecipientSource source(request);
  std::vector<std::string> addresses;
  for (std::string address; source.Next(address);) addresses.push_back(address);
  return addresses;
}

std::vector<std::string> FromText(const std::string& to) {
  TMailRequest request;
  request.mailTo = to;
  return Addresses(request);
}

TEST(RecipientSource, SplitsTheToTextAsTheRunAlwaysDid) {
  EXPECT_THAT(FromText("a@x.test;b@x.test;"), ElementsAre("a@x.test", "b@x.test"));
  EXPECT_THAT(FromText("a@x.test;;b@x.test; "), ElementsAre("a@x.test", "b@x.test"));  // no mail to everyone
  EXPECT_THAT(FromText(""), ElementsAre(""));                                          // the one mail to CC and BCC
  EXPECT_THAT(FromText(";"), ElementsAre(""));
  EXPECT_THAT(FromText("\"Doe, John\" <j@x.test>,b@x.test"), ElementsAre("\"Doe, John\" <j@x.test>", "b@x.test"));
  EXPECT_THAT(FromText("#a,b#@x.test;c@x.test"), ElementsAre("#a,b#@x.test", "c@x.test"));
}

// Whatever the lines hold, the file read line by line gives the addresses of its joined text.
TEST(RecipientSource, AListFileGivesWhatItsJoinedTextGives) {
  const std::pair<const char*, std::string> lists[] = {
      {"one a line", "a@x.test\nb@x.test\nc@x.test\n"},
      {"CR LF, CR, blank lines, blanks", "  a@x.test \r\n\r\nb@x.test\rc@x.test\r\n\t\r\n"},
      {"several in a line, trailing separator", "a@x.test; b@x.test\nc@x.test;\nd@x.test"},
      {"quoted names and comments", "\"Doe, John\" <j@x.test> (Chef)\nTeam: a@x.test, b@x.test;\n"},
      {"a # pair across lines", "#a@x.test\nb#@x.test\nc@x.test\n"},
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "a@x.test\nJörg <j@x.test>\n"},
      {"Windows-1252", "J\xF6rg <j@x.test>\nb@x.test\n"},
  };
  TScratchDir dir;
  for (const auto& [name, text] : lists) {
    SCOPED_TRACE(name);
    dir.Write("to.txt", text);
    TMailRequest joined;
    ASSERT_TRUE(ReadRecipientFile(joined, dir.File("to.txt"), "T"));
    TMailRequest streamed;
    streamed.mailToFile = dir.File("to.txt");
    EXPECT_EQ(Addresses(streamed), Addresses(joined));
  }
  dir.Write("to.txt", "J\xF6rg <j@x.test>\n");
  TMailRequest streamed;
  streamed.mailToFile = dir.File("to.txt");
  EXPECT_THAT(Addresses(streamed), ElementsAre("Jörg <j@x.test>"));
}

// Lines longer than a read portion, and a CR LF split between two portions.
TEST(RecipientSource, ReadsLongListsAcrossItsReadPortions) {
  std::string text;
  std::vector<std::string> expected;
  for (int i = 0; i < 20000; ++i) {
    expected.push_back("r" + std::to_string(i) + "@x.test");
    text += expected.back() + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
  }
  const std::string longName(100000, 'n');
  text += longName + " <long@x.test>\r\n";
  expected.push_back(longName + " <long@x.test>");
  TScratchDir dir;
  dir.Write("to.txt", text);
  TMailRequest streamed;
  streamed.mailToFile = dir.File("to.txt");
  EXPECT_EQ(Addresses(streamed), expected);
}

}  // namespace
