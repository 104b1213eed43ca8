/*
 * Checks the message model without looking at the written bytes in detail: setters that take
 * parameters out of a value, part counts, temporary files, boundaries, address encoding and the
 * header that BuildHeader generates. BuildHeader also changes the message itself, settling its
 * encoding, content type and transfer encodings from the parts, so tests read both the message and
 * LastGeneratedHeaders afterwards. The last test writes a whole message to follow its events.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "MessageFixture.h"
#include "message/AddressEncoding.h"
#include "message/VqMessageWriter.h"
#include "message/VqMimeTable.h"
#include "smtp/ConnectionOutput.h"
#include "smtp/connection/VqIOHandlerStream.h"

namespace {

// The charset leaves the type and is kept without quotes in CharSet, while other parameters such
// as format=flowed stay. A text type without one gets us-ascii, a multipart type none.
TEST(MessageModelTest, ContentTypeSetterMovesTheCharset) {
  struct Case {
    std::string_view value, contentType, charset;
  };
  const Case cases[] = {
      {"multipart/mixed", "multipart/mixed", ""},
      {"text/plain", "text/plain", "us-ascii"},
      {"TEXT/HTML; charset=\"utf-8\"; format=flowed", "TEXT/HTML; format=flowed", "utf-8"},
      {"", "text/plain", "us-ascii"},
  };
  for (const Case& c : cases) {
    TVqMessage message;
    message.SetContentType(c.value);
    EXPECT_EQ(message.ContentType(), c.contentType) << c.value;
    EXPECT_EQ(message.CharSet, c.charset) << c.value;
  }
}

TEST(MessageModelTest, IdsGetAngleBracketsAndResetKeepsInReplyTo) {
  TVqMessage message;
  // A missing bracket is added on either side, but an empty id stays empty instead of becoming
  // "<>".
  const std::pair<std::string_view, std::string_view> ids[] = {
      {"abc@local", "<abc@local>"}, {"<abc@local", "<abc@local>"}, {"abc@local>", "<abc@local>"}, {"", ""}};
  for (const auto& [given, stored] : ids) {
    message.SetMessageId(given);
    EXPECT_EQ(message.MessageId(), stored);
  }
  message.SetMessageId("a@b");
  message.SetInReplyTo("x@y");
  message.Subject = "s";
  message.Recipients.SetAddressesText("r@x.de");
  message.Parts.Add<TVqText>();
  message.SetEncoding(mePlainText);
  message.Reset();
  EXPECT_EQ(message.InReplyTo(), "<x@y>");
  EXPECT_EQ(message.MessageId(), "");
  EXPECT_EQ(message.Subject, "");
  EXPECT_TRUE(message.Recipients.Empty());
  EXPECT_EQ(message.Parts.Count(), 0u);
  EXPECT_EQ(message.Encoding(), meDefault);
  EXPECT_EQ(message.AttachmentEncoding(), "UUE");
}

TEST(MessageModelTest, PartSettersSplitTheirParameters) {
  TVqText part;
  part.SetContentType("text/plain; charset=\"iso-8859-1\"; name=\"a b.txt\"; format=flowed");
  EXPECT_EQ(part.ContentType(), "text/plain; format=flowed");
  EXPECT_EQ(part.CharSet, "iso-8859-1");
  EXPECT_EQ(part.Name, "a b.txt");
  // The file name is decoded from its encoded word to UTF-8: byte FC in ISO-8859-1 is ü. Emptying
  // the disposition below removes its header line and leaves the Content-ID alone.
  part.SetContentDisposition("attachment; filename=\"=?ISO-8859-1?Q?B=FCro.txt?=\"");
  EXPECT_EQ(part.ContentDisposition(), "attachment");
  EXPECT_EQ(part.FileName, "Büro.txt");
  part.SetContentID("<id@x>");
  part.SetContentDisposition("");
  EXPECT_EQ(part.PartHeaders.FindHeader("Content-Disposition"), -1);
  EXPECT_EQ(part.ContentID(), "<id@x>");
}

TEST(MessageModelTest, CountPartsByKindAndContentId) {
  TVqMessage message;
  message.Parts.Add<TVqText>().SetContentID("<a@x>");
  message.Parts.Add<TVqText>();
  message.Parts.Add<TVqAttachmentFile>("/tmp/x.bin").SetContentID("<b@x>");
  message.Parts.CountParts();
  EXPECT_EQ(message.Parts.TextPartCount, 2);
  EXPECT_EQ(message.Parts.AttachmentCount, 1);
  // Both kinds of part count here if they have a Content-ID, so this number overlaps the two
  // above.
  EXPECT_EQ(message.Parts.RelatedPartCount, 2);
}

TEST(MessageModelTest, AttachmentFileTakesNameAndTypeAndRemovesOnlyTempFiles) {
  SetMimeDatabasePath("");
  std::string dir = TestDirectory("model");
  WriteFileBytes(dir + "/Bericht.PDF", "x");
  WriteFileBytes(dir + "/temp.bin", "x");
  {
    TVqAttachmentFile kept(dir + "/Bericht.PDF");
    EXPECT_EQ(kept.FileName, "Bericht.PDF");
    EXPECT_EQ(kept.ContentType(), "application/pdf");
    TVqAttachmentFile temp(dir + "/temp.bin");
    // The file is removed when the object is destroyed, so the checks stand after the block. The
    // kept file shows that removal depends on this flag.
    temp.FileIsTempFile = true;
  }
  SetMimeDatabasePath("/etc/mime.types");
  EXPECT_EQ(access((dir + "/Bericht.PDF").c_str(), F_OK), 0);
  EXPECT_NE(access((dir + "/temp.bin").c_str(), F_OK), 0);
}

TEST(MessageModelTest, BoundariesHoldOneEqualsUnderscore) {
  std::string first = GenerateBoundary();
  EXPECT_EQ(first.size(), 34u);
  size_t at = first.find("=_");
  ASSERT_NE(at, std::string::npos);
  // Cutting out one "=_" must leave letters and digits, so a second one would fail. The pair
  // cannot occur in base64 or valid quoted-printable text, which keeps a boundary apart from
  // encoded bodies.
  std::string rest = first.substr(0, at) + first.substr(at + 2);
  EXPECT_EQ(rest.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"),
            std::string::npos);
  EXPECT_NE(GenerateBoundary(), first);
}

TEST(AddressEncodingTest, NamesAreQuotedOrEncoded) {
  const THeaderEncoding german{'Q', "ISO-8859-1"};
  struct Case {
    std::string_view address, name, encoded;
  };
  // A plain name is quoted, with quotes and backslashes escaped. Once a word needs encoding the
  // name is written without quotes, so the comma after Müller has to become =2C or it would
  // separate two addresses. CR and LF each turn into a blank, which leaves two blanks before Bcc.
  const Case cases[] = {
      {"a@x.de", "", "a@x.de"},
      {"a@x.de", "Max", "\"Max\" <a@x.de>"},
      {"a@x.de", "Say \"hi\" \\o", "\"Say \\\"hi\\\" \\\\o\" <a@x.de>"},
      {"a@x.de", "Müller, Hans", "=?ISO-8859-1?Q?M=FCller=2C?= Hans <a@x.de>"},
      {"a@x.de", "Tab\there", "Tab\there <a@x.de>"},  // plain words between blanks stay
      {"a@x.de", "Line\r\nBcc: x@y", "\"Line  Bcc: x@y\" <a@x.de>"},
  };
  for (const Case& c : cases) {
    TVqEMailAddressItem item{std::string(c.address), std::string(c.name)};
    EXPECT_EQ(EncodeAddressItem(item, german), c.encoded) << c.name;
  }
  TVqEMailAddressItem unnamed{"a@x.de", ""};
  // With the third argument true, an empty name is filled with the address, in the item itself as
  // the next check shows.
  EXPECT_EQ(EncodeAddressItem(unnamed, german, true), "\"a@x.de\" <a@x.de>");
  EXPECT_EQ(unnamed.Name, "a@x.de");
}

class HeaderBuildTest : public ::testing::Test {
 protected:
  // The locale decides the header charset: the subject test expects ISO-8859-1 words because of
  // it.
  void SetUp() override { setenv("LC_ALL", "de_DE.UTF-8", 1); }
  void TearDown() override { unsetenv("LC_ALL"); }
  TVqMessage message_;
};

TEST_F(HeaderBuildTest, SubjectAndPriorityLines) {
  message_.Subject = "Grüße aus Köln";
  message_.Priority = mpHighest;
  message_.BuildHeader();
  // The reference stays good because BuildHeader refills the same list; lines of the previous
  // priority must be gone after each call.
  const TVqHeaderList& header = message_.LastGeneratedHeaders;
  EXPECT_EQ(header.GetHeaderValue("Subject"), "=?ISO-8859-1?Q?Gr=FC=DFe?= aus =?ISO-8859-1?Q?K=F6ln?=");
  EXPECT_EQ(header.GetHeaderValue("Priority"), "urgent");
  EXPECT_EQ(header.GetHeaderValue("X-Priority"), "1");
  EXPECT_EQ(header.GetHeaderValue("Importance"), "high");
  message_.Priority = mpLow;
  message_.BuildHeader();
  EXPECT_EQ(header.GetHeaderValue("Priority"), "non-urgent");
  EXPECT_EQ(header.GetHeaderValue("X-Priority"), "4");
  EXPECT_EQ(header.GetHeaderValue("Importance"), "low");
  message_.Priority = mpNormal;
  message_.BuildHeader();
  EXPECT_EQ(header.FindHeader("X-Priority"), -1);
}

TEST_F(HeaderBuildTest, PlainTextMessageCarriesItsCharsetAndNoMimeVersion) {
  message_.Reset();
  message_.SetContentType("text/plain");
  message_.Body = {"Hallo"};
  message_.BuildHeader();
  EXPECT_EQ(message_.Encoding(), mePlainText);
  EXPECT_EQ(message_.LastGeneratedHeaders.GetHeaderValue("Content-Type"), "text/plain; charset=us-ascii");
  EXPECT_EQ(message_.LastGeneratedHeaders.FindHeader("MIME-Version"), -1);
}

TEST_F(HeaderBuildTest, ContentTypeChosenByTheParts) {
  struct Case {
    int texts, attachments;
    std::string_view type;
  };
  // One attachment is enough for multipart/mixed; without any, the number of texts decides.
  const Case cases[] = {
      {1, 0, "text/plain"}, {2, 0, "multipart/alternative"}, {1, 1, "multipart/mixed"}, {3, 2, "multipart/mixed"}};
  for (const Case& c : cases) {
    message_.Reset();
    for (int i = 0; i < c.texts; ++i) message_.Parts.Add<TVqText>();
    for (int i = 0; i < c.attachments; ++i) message_.Parts.Add<TVqAttachmentFile>("/tmp/x.bin");
    message_.BuildHeader();
    EXPECT_EQ(message_.ContentType(), c.type) << c.texts << " " << c.attachments;
  }
}

TEST_F(HeaderBuildTest, UnknownTransferOfAPartBecomesBase64AndTheMessagesIsCleared) {
  message_.Reset();
  TVqText& part = message_.Parts.Add<TVqText>();
  part.SetContentTransfer("x-unknown");
  message_.Parts.Add<TVqText>().SetContentTransfer("Quoted-Printable");
  // With parts present the transfer encoding belongs to them, so the message's own is cleared. A
  // known name keeps its spelling, an unknown one is replaced.
  message_.ContentTransferEncoding = "base64";
  message_.BuildHeader();
  EXPECT_EQ(part.ContentTransfer(), "base64");
  EXPECT_EQ(message_.Parts[1].ContentTransfer(), "Quoted-Printable");
  EXPECT_EQ(message_.ContentTransferEncoding, "");
}

TEST_F(HeaderBuildTest, WritingRaisesOneWorkPhaseAndStatusPerPart) {
  std::string dir = TestDirectory("events");
  WriteFileBytes(dir + "/a.bin", std::string(20000, 'a'));
  TTestMail mail;
  mail.attachments = {dir + "/a.bin"};
  ComposeTestMail(message_, mail);

  TVqMemoryStream stream;
  TVqTCPConnection writer;  // the connection whose events the writer raises
  std::vector<std::string> events;
  int64_t lastPosition = 0;
  writer.OnStatus = [&](TVqComponent*, TVqStatus, const std::string& text) { events.push_back(text); };
  writer.OnWorkBegin = [&](TVqComponent*, TWorkMode, int64_t) { events.push_back("begin"); };
  // Records the position without adding an event, as the number of reports is not fixed; the last
  // one must equal all bytes written, headers included.
  writer.OnWork = [&](TVqComponent*, TWorkMode, int64_t position) { lastPosition = position; };
  writer.OnWorkEnd = [&](TVqComponent*, TWorkMode) { events.push_back("end"); };
  writer.SetIOHandler(std::make_unique<TVqIOHandlerStream>(&stream));
  writer.IOHandler()->Open();
  TVqConnectionOutput output(writer);
  TVqMessageWriter(output).WriteMessage(message_);
  // The message has three parts but two status texts, since the multipart part 0 has nothing to
  // encode.
  EXPECT_EQ(events, (std::vector<std::string>{"begin", "Encoding text", "Encoding attachment", "end"}));
  EXPECT_EQ(lastPosition, stream.Size());
}

}  // namespace
