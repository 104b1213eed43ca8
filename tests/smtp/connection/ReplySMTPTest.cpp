// Reply lines into reply records: codes, continuation lines, enhanced status codes, errors.
#include <gtest/gtest.h>

#include "smtp/connection/VqReplySMTP.h"

namespace {

// Parses server reply lines with SetFromLines into a code, text lines and an enhanced status code,
// then checks what Summary and RaiseAsError make of them. Most tests reuse one reply object for
// several calls, because part of its state can outlast a call: the enhanced code stays when new
// text carries none, while a bad code line empties code and text.
struct ReplyCase {
  std::vector<std::string> lines;
  std::string code;
  std::vector<std::string> text;
  std::string enhanced;  // ReplyAsStr afterwards
};

TEST(ReplySMTP, LinesBecomeCodeTextAndEnhancedCode) {
  // An enhanced code is moved out of the text only when it has an accepted class and three
  // numbers: "3.1.0" and "2.1" stay in the text. The last number is cut to three digits, so
  // 4.3.1234 becomes 4.3.123 and the spare 4 is dropped.
  const ReplyCase cases[] = {
      {{"250-first", "250-second", "250 last"}, "250", {"first", "second", "last"}, ""},
      {{"250"}, "250", {}, ""},
      {{"250 2.1.0 Sender OK"}, "250", {"Sender OK"}, "2.1.0"},
      {{"550 5.1.1"}, "550", {}, "5.1.1"},
      {{"250-2.0.0 one", "251 two"}, "250", {"one", "two"}, "2.0.0"},  // the first code wins
      {{"452 4.3.1234 full"}, "452", {"full"}, "4.3.123"},
      {{"250 3.1.0 not a class"}, "250", {"3.1.0 not a class"}, ""},
      {{"250 2.1 short"}, "250", {"2.1 short"}, ""},
  };
  for (const ReplyCase& c : cases) {
    TVqReplySMTP reply;
    reply.SetFromLines(c.lines);
    EXPECT_EQ(reply.Code(), c.code) << c.lines[0];
    EXPECT_EQ(reply.Text, c.text) << c.lines[0];
    EXPECT_EQ(reply.EnhancedCode.ReplyAsStr(), c.enhanced) << c.lines[0];
  }
}

TEST(ReplySMTP, EnhancedCodeSurvivesALineWithoutOne) {
  TVqReplySMTP reply;
  reply.SetFromLines({"250 2.1.5 ok"});
  reply.SetFromLines({"250 plain text"});
  EXPECT_EQ(reply.EnhancedCode.ReplyAsStr(), "2.1.5");
  reply.SetFromLines({"250"});  // a blank text clears it
  EXPECT_FALSE(reply.EnhancedCode.Available());
}

TEST(ReplySMTP, EndMarker) {
  TVqReplySMTP reply;
  // The character after the three digits decides: a space or nothing ends the reply, a hyphen
  // continues it.
  EXPECT_TRUE(reply.IsEndMarker("250"));
  EXPECT_TRUE(reply.IsEndMarker("250 ok"));
  EXPECT_FALSE(reply.IsEndMarker("250-ok"));
  EXPECT_FALSE(reply.IsEndMarker("hello world"));
}

TEST(ReplySMTP, InvalidCodeLeavesTheReplyEmpty) {
  TVqReplySMTP reply;
  reply.SetFromLines({"250 before"});
  try {
    // The message quotes the first four characters of the line, "hell". The valid second line does
    // not rescue the reply, and "250 before" is gone as well.
    reply.SetFromLines({"hello world", "250 end"});
    FAIL() << "no exception";
  } catch (const EVqException& e) {
    EXPECT_STREQ(e.what(), "Reply Code is not valid: hell");
  }
  EXPECT_EQ(reply.Code(), "");
  EXPECT_TRUE(reply.Text.empty());
  EXPECT_THROW(reply.SetCode("99"), EVqException);
  EXPECT_THROW(reply.SetCode("1000"), EVqException);
}

TEST(ReplySMTP, RaisedErrorCarriesTextCodeAndEnhancedCode) {
  TVqReplySMTP reply;
  // Summary uses the first text line only, while the error's message holds each line followed by
  // CRLF. The enhanced code appears in neither, as it travels separately.
  reply.SetFromLines({"550-5.1.1 no such user", "550 try another"});
  EXPECT_EQ(reply.Summary(), "550 no such user");
  try {
    reply.RaiseAsError();
  } catch (const EVqSMTPReplyError& e) {
    EXPECT_STREQ(e.what(), "no such user\r\ntry another\r\n");
    EXPECT_EQ(e.ReplyCode(), 550);
    EXPECT_EQ(e.EnhancedCode().ReplyAsStr(), "5.1.1");
  }
  // Without text the summary has no trailing space and the message is empty.
  reply.SetFromLines({"554"});
  EXPECT_EQ(reply.Summary(), "554");
  try {
    reply.RaiseAsError();
  } catch (const EVqSMTPReplyError& e) {
    EXPECT_STREQ(e.what(), "");
  }
}

TEST(ReplySMTP, EnhancedCodeSetters) {
  TVqSMTPEnhancedCode code;
  EXPECT_THROW(code.SetStatusClass(3), EVqSMTPReplyInvalidClass);
  EXPECT_THROW(code.SetReplyAsStr("x.1.1"), EVqSMTPReplyInvalidReplyString);
  code.SetReplyAsStr("5.7.8");
  // Switching it off forgets 5.7.8; switching it on again starts from 2.0.0.
  code.SetAvailable(false);
  code.SetAvailable(true);
  EXPECT_EQ(code.ReplyAsStr(), "2.0.0");
}

}  // namespace
