/*
 * Compares whole written messages, byte for byte apart from the boundaries, with the expected
 * lines. The fixture fixes time zone, locale and date; a test composes the shared message, writes
 * it with WireCopy or FileCopy and splits the masked result into lines. Writing also fills
 * LastGeneratedHeaders, which some tests read afterwards to see a value without its folding. The
 * later tests cover input with line breaks, missing files, messages with few or no parts and one
 * object reused for many mails.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "MessageFixture.h"
#include "message/InternetDate.h"
#include "smtp/connection/VqIOHandlerStream.h"

namespace {

using Lines = std::vector<std::string>;

// German locale, Central European time, a fixed date: 7 Dec 2026 09:05:03 +0100.
class MessageWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    std::tm utc{};
    // tm counts years from 1900 and months from 0, so 11 is December. timegm reads the fields as
    // UTC: 08:05:03 here is 09:05:03 in the zone set above.
    utc.tm_year = 2026 - 1900, utc.tm_mon = 11, utc.tm_mday = 7, utc.tm_hour = 8, utc.tm_min = 5, utc.tm_sec = 3;
    date_ = timegm(&utc);
  }
  void TearDown() override {
    unsetenv("TZ");
    tzset();
    unsetenv("LC_ALL");
  }
  void Compose(const TTestMail& mail) {
    ComposeTestMail(message_, mail);
    // Has to follow ComposeTestMail, which sets the current time.
    message_.Date = date_;
  }

  std::time_t date_ = 0;
  TVqMessage message_;
};

const Lines kHeaderStart = {
    "X-Mailer: Velquint Version 1.4.9.0 - https://velquint.example",
    "From: \"Max Mustermann\" <max@example.org>",
    "Subject: Test",
    "To: a@example.org, b@example.org",
};
// The first empty line ends the header. B0 is the boundary of the message, as it appears first, in
// the Content-Type header; B1 belongs to part 0, which is closed at once without content.
const Lines kBodyOfPlainMail = {
    "",
    "This is a multi-part message in MIME format",
    "",
    "--B0",
    "Content-Type: multipart/alternative;",
    "\tboundary=\"B1\"",
    "",
    "--B1--",
    "",
    "--B0",
    "Content-Type: text/plain",
    "Content-Transfer-Encoding: quoted-printable",
    "Content-Disposition: inline",
    "",
    "Hallo Welt",
    "",
    "--B0--",
    "",
};

Lines Concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST_F(MessageWriterTest, PlainMailByteLayoutOnTheWireAndInTheFile) {
  TTestMail mail;
  mail.bcc = "secret@example.org";
  Compose(mail);
  const Lines wire =
      Concat({kHeaderStart,
              {"Content-Type: multipart/alternative; boundary=\"B0\"", "MIME-Version: 1.0", "Reply-To: max@example.org",
               "Date: Mon, 7 Dec 2026 09:05:03 +0100", "Message-Id: <vlq20261207090503A9I8H6L1ABHW678H832@local>"},
              kBodyOfPlainMail});
  EXPECT_EQ(CrLfLines(MaskBoundaries(WireCopy(message_))), wire);

  // Unlike the wire copy, the file names the Bcc recipients, carries the message's own id as
  // In-Reply-To and ends with a line holding a single full stop.
  const Lines file = Concat({kHeaderStart,
                             {"Bcc: secret@example.org", "Content-Type: multipart/alternative; boundary=\"B0\"",
                              "MIME-Version: 1.0", "Reply-To: max@example.org", "Date: Mon, 7 Dec 2026 09:05:03 +0100",
                              "Message-Id: <vlq20261207090503A9I8H6L1ABHW678H832@local>",
                              "In-Reply-To: <vlq20261207090503A9I8H6L1ABHW678H832@local>"},
                             kBodyOfPlainMail,
                             {"."}});
  EXPECT_EQ(CrLfLines(MaskBoundaries(FileCopy(message_, TestDirectory("layout") + "/mail.eml"))), file);
  EXPECT_FALSE(message_.WritingFile());
}

TEST_F(MessageWriterTest, AttachmentsStandAtTheTopLevelWithNameAndBase64Lines) {
  std::string dir = TestDirectory("attachments");
  // One byte more than a base64 line takes: 57 bytes give 57 / 3 * 4 = 76 characters, and the 58th
  // goes alone into the next line as eA==.
  WriteFileBytes(dir + "/Bericht.PDF", std::string(58, 'x'));
  WriteFileBytes(dir + "/leer", "");
  TTestMail mail;
  mail.contentType = "text/html";
  mail.body = {"<p>Hallo</p>", ".Punkt"};
  mail.attachments = {dir + "/Bericht.PDF", dir + "/leer"};
  Compose(mail);
  Lines lines = CrLfLines(MaskBoundaries(WireCopy(message_)));
  // The full stop at the start of a line is written as =2E, so that no body line begins with one.
  // The empty file has no data line, just the empty line before the boundary, and without an
  // extension its type is application/octet-stream.
  const Lines expectedBody = {
      "",
      "This is a multi-part message in MIME format",
      "",
      "--B0",
      "Content-Type: multipart/alternative;",
      "\tboundary=\"B1\"",
      "",
      "--B1--",
      "",
      "--B0",
      "Content-Type: text/html",
      "Content-Transfer-Encoding: quoted-printable",
      "Content-Disposition: inline",
      "",
      "<p>Hallo</p>",
      "=2EPunkt",
      "",
      "--B0",
      "Content-Type: application/pdf;",
      "\tname=\"Bericht.PDF\"",
      "Content-Transfer-Encoding: base64",
      "Content-Disposition: attachment;",
      "\tfilename=\"Bericht.PDF\"",
      "",
      "eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4",
      "eA==",
      "",
      "--B0",
      "Content-Type: application/octet-stream;",
      "\tname=\"leer\"",
      "Content-Transfer-Encoding: base64",
      "Content-Disposition: attachment;",
      "\tfilename=\"leer\"",
      "",
      "",
      "--B0--",
      "",
  };
  // Without this check, a shorter result would put the start iterator below before the beginning
  // of the lines.
  ASSERT_GE(lines.size(), expectedBody.size());
  EXPECT_EQ(Lines(lines.end() - static_cast<long>(expectedBody.size()), lines.end()), expectedBody);
  EXPECT_EQ(
      message_.LastGeneratedHeaders.GetHeaderValue("Content-Type"),
      "multipart/mixed; boundary=\"" + message_.LastGeneratedHeaders.GetHeaderParam("Content-Type", "boundary") + "\"");
}

// Boundaries are made anew for each writing; with them masked, the two copies must be equal.
TEST_F(MessageWriterTest, TwoWritingsGetDifferentBoundaries) {
  Compose(TTestMail{});
  std::string first = WireCopy(message_);
  std::string second = WireCopy(message_);
  EXPECT_NE(first, second);
  EXPECT_EQ(MaskBoundaries(first), MaskBoundaries(second));
}

TEST_F(MessageWriterTest, HeaderValuesCannotInjectLines) {
  TTestMail mail;
  mail.senderName = "Evil\r\nBcc: victim@example.org";
  mail.subject = "Hi\r\n.\r\nRCPT TO:<x@y>\r\n\r\nbody";
  Compose(mail);
  message_.Organization = "Org\nX-Injected: 1";
  std::string wire = WireCopy(message_);
  for (const std::string& line : CrLfLines(wire)) {
    EXPECT_NE(line, ".");
    EXPECT_FALSE(line.starts_with("Bcc")) << line;
    EXPECT_FALSE(line.starts_with("RCPT")) << line;
    EXPECT_FALSE(line.starts_with("X-Injected")) << line;
  }
  // Each CR and LF became one blank, so the two line ends before body leave four. The text is
  // still there, but inside the Subject line, where it can neither start a header nor end it.
  EXPECT_EQ(message_.LastGeneratedHeaders.GetHeaderValue("Subject"), "Hi  .  RCPT TO:<x@y>    body");
  EXPECT_EQ(message_.LastGeneratedHeaders.GetHeaderValue("From"),
            "\"Evil  Bcc: victim@example.org\" <max@example.org>");
}

TEST_F(MessageWriterTest, FileNamesAreSafeInParameters) {
  std::string dir = TestDirectory("names");
  std::string path = dir + "/say \"hi\"\\\t.txt";
  WriteFileBytes(path, "x");
  TTestMail mail;
  mail.attachments = {path};
  Compose(mail);
  std::string wire = WireCopy(message_);
  EXPECT_NE(wire.find("\tname=\"say \\\"hi\\\"\\\\_.txt\"\r\n"), std::string::npos);
  EXPECT_NE(wire.find("\tfilename=\"say \\\"hi\\\"\\\\_.txt\"\r\n"), std::string::npos);
}

TEST_F(MessageWriterTest, NonAsciiBodyIsWrittenAsUtf8WithItsCharset) {
  TTestMail mail;
  mail.body = {"Grüße – 5 €"};
  Compose(mail);
  std::string wire = WireCopy(message_);
  // A pure ASCII body names no charset, as the plain layout shows; this one must. The euro sign,
  // for example, is written as its three UTF-8 bytes E2 82 AC.
  EXPECT_NE(wire.find("Content-Type: text/plain; charset=\"utf-8\"\r\n"), std::string::npos);
  EXPECT_NE(wire.find("Gr=C3=BC=C3=9Fe =E2=80=93 5 =E2=82=AC\r\n"), std::string::npos);
}

TEST_F(MessageWriterTest, SenderWithoutNameIsNamedByItsAddress) {
  TTestMail mail;
  mail.senderName = "";
  Compose(mail);
  // Called for the headers it leaves in the message. A recipient without a name stays a bare
  // address, but the sender's address is repeated as the name.
  WireCopy(message_);
  EXPECT_EQ(message_.LastGeneratedHeaders.GetHeaderValue("From"), "\"max@example.org\" <max@example.org>");
}

TEST_F(MessageWriterTest, MissingAttachmentRaisesTheFileErrorWithItsPath) {
  TTestMail mail;
  // Composing accepts the path; the error comes when the message is written. WritingFile must be
  // false again even though the writing ended with an exception.
  mail.attachments = {"/nonexistent/dir/brief.pdf"};
  Compose(mail);
  try {
    message_.WriteToFile(TestDirectory("missing") + "/mail.eml");
    FAIL() << "no error";
  } catch (const EFileError& error) {
    EXPECT_NE(std::string(error.what()).find("/nonexistent/dir/brief.pdf"), std::string::npos);
  }
  EXPECT_FALSE(message_.WritingFile());
}

TEST_F(MessageWriterTest, OtherContentTypeChoices) {
  std::string dir = TestDirectory("forms");
  WriteFileBytes(dir + "/a.txt", "abc");
  WriteFileBytes(dir + "/b.txt", "de");

  // One attachment, no text part: the attachment alone, without boundaries.
  Compose(TTestMail{});
  message_.Parts.Clear();
  message_.Parts.Add<TVqAttachmentFile>(dir + "/a.txt");
  Lines single = CrLfLines(WireCopy(message_));
  // The headers of the attachment follow Message-Id directly, with no empty line between, so they
  // are part of the message header. YWJj is base64 for abc.
  const Lines singleTail = {"MIME-Version: 1.0",
                            "Reply-To: max@example.org",
                            "Date: Mon, 7 Dec 2026 09:05:03 +0100",
                            "Message-Id: <vlq20261207090503A9I8H6L1ABHW678H832@local>",
                            "Content-Type: text/plain;",
                            "\tname=\"a.txt\"",
                            "Content-Transfer-Encoding: base64",
                            "Content-Disposition: attachment;",
                            "\tfilename=\"a.txt\"",
                            "",
                            "YWJj",
                            ""};
  ASSERT_GE(single.size(), singleTail.size());
  EXPECT_EQ(Lines(single.end() - static_cast<long>(singleTail.size()), single.end()), singleTail);

  // No part at all: a plain-text message whose type has no boundary and no MIME-Version.
  Compose(TTestMail{});
  // The type stays at the multipart/alternative that Compose set, although nothing is left to put
  // between boundaries.
  message_.Parts.Clear();
  Lines plain = CrLfLines(WireCopy(message_));
  EXPECT_EQ(message_.LastGeneratedHeaders.GetHeaderValue("Content-Type"), "multipart/alternative");
  EXPECT_EQ(message_.LastGeneratedHeaders.FindHeader("MIME-Version"), -1);
  ASSERT_GE(plain.size(), 2u);
  EXPECT_EQ(plain[plain.size() - 2], "");
  EXPECT_EQ(plain.back(), "");
}

// One message object carries every mail of a per-recipient run and keeps the encoded text
// bodies from mail to mail: each mail must still be written as a message of its own would
// be, whatever changed since the mail before (recipient, text, charset, encoding).
TEST_F(MessageWriterTest, MailAfterMailWritesEachAsAFreshMessage) {
  struct Mail {
    const char* what;
    std::string to;
    Lines body;
    std::string charset;
    std::string transfer;
  };
  const Lines umlauts = {"Grüße aus Köln", ".Punkt am Anfang"};
  // The order matters, as each row differs from the one before in what a kept body depends on. The
  // umlauts exist in ISO-8859-1 and the euro sign does not, so the charset named in a row cannot
  // hold the text in the last three.
  const Mail mails[] = {
      {"first mail", "a@example.org", umlauts, "", "quoted-printable"},
      {"next recipient, same text", "b@example.org", umlauts, "", "quoted-printable"},
      {"another text", "b@example.org", {"Hallo Welt"}, "", "quoted-printable"},
      {"the first text again", "c@example.org", umlauts, "", "quoted-printable"},
      {"Latin-1 holds the text", "c@example.org", umlauts, "ISO-8859-1", "quoted-printable"},
      {"Latin-1 cannot hold it", "c@example.org", {"Grüße, €"}, "ISO-8859-1", "quoted-printable"},
      {"the same text in base64", "c@example.org", {"Grüße, €"}, "ISO-8859-1", "base64"},
      {"and in quoted-printable again", "d@example.org", {"Grüße, €"}, "ISO-8859-1", "quoted-printable"},
  };
  const auto compose = [this](TVqMessage& message, const Mail& mail) {
    TTestMail test;
    test.to = mail.to;
    test.body = mail.body;
    ComposeTestMail(message, test);
    message.Date = date_;
    // ComposeTestMail adds the text as part 1, which makes the cast valid. Charset and transfer
    // encoding are set after it, since it sets quoted-printable itself.
    auto& text = static_cast<TVqText&>(message.Parts[1]);
    text.CharSet = mail.charset;
    text.SetContentTransfer(mail.transfer);
  };
  for (const Mail& mail : mails) {
    compose(message_, mail);
    const std::string reused = MaskBoundaries(WireCopy(message_));
    TVqMessage fresh;
    compose(fresh, mail);
    EXPECT_EQ(reused, MaskBoundaries(WireCopy(fresh))) << mail.what;
  }
}

TEST(InternetDateTest, OffsetsAndDays) {
  struct Case {
    const char* zone;
    int day;
    const char* expected;
  };
  // In a TZ value the sign counts westwards: CET-1 is +0100, and NST3:30 is -0330, which turns
  // 08:05:03 into 04:35:03. The days 7 and 17 show that a single digit gets no leading zero.
  const Case cases[] = {
      {"CET-1CEST,M3.5.0,M10.5.0/3", 7, "Mon, 7 Dec 2026 09:05:03 +0100"},
      {"UTC0", 7, "Mon, 7 Dec 2026 08:05:03 +0000"},
      {"NST3:30", 7, "Mon, 7 Dec 2026 04:35:03 -0330"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 17, "Thu, 17 Dec 2026 09:05:03 +0100"},
  };
  for (const Case& c : cases) {
    setenv("TZ", c.zone, 1);
    tzset();
    std::tm utc{};
    utc.tm_year = 2026 - 1900, utc.tm_mon = 11, utc.tm_mday = c.day, utc.tm_hour = 8, utc.tm_min = 5, utc.tm_sec = 3;
    EXPECT_EQ(InternetDateText(timegm(&utc)), c.expected) << c.zone;
  }
  // Later tests must not inherit the last zone, and tzset makes the removal take effect.
  unsetenv("TZ");
  tzset();
}

}  // namespace
