// FileSize gives the size of the file copy without reading or encoding the attachments:
// exactly the bytes WriteAsFile writes, for attachments around the base64 line and group
// sizes, several of them, texts with line breaks of their own and a missing file.
#include <gtest/gtest.h>

#include "MessageFixture.h"
#include "platform/VqStream.h"

namespace {

int64_t WrittenSize(TVqMessage& message) {
  TVqMemoryStream stream;
  try {
    message.WriteAsFile(stream);
  } catch (const std::exception&) {
    // a missing attachment: what was written before it
  }
  return static_cast<int64_t>(stream.Bytes().size());
}

}  // namespace

TEST(FileSizeTest, EqualsTheWrittenSizeWithoutEncoding) {
  const std::string dir = TestDirectory("file_size");
  auto file = [&dir](size_t size) {
    const std::string path = dir + "/data-" + std::to_string(size) + ".bin";
    WriteFileBytes(path, std::string(size, '\xa5'));
    return path;
  };
  struct SizeCase {
    std::string name;
    TTestMail mail;
  };
  std::vector<SizeCase> cases = {
      {"text only", {}},
      {"html with umlauts and dots", {.contentType = "text/html", .body = {"<p>Grüße</p>", "."}}},
      {"line breaks inside lines", {.body = {"a\r\n.\r\nb", "c\nd\re", "\r\n"}}},
      {"bcc", {.bcc = "geheim@example.org"}},
      {"missing attachment", {.attachments = {dir + "/does-not-exist.bin"}}}};
  for (size_t size : {0, 1, 2, 3, 56, 57, 58, 74, 75, 76, 77, 78, 113, 114, 115, 151, 152, 153, 65535, 65664, 65665}) {
    cases.push_back({"attachment of " + std::to_string(size), {.attachments = {file(size)}}});
  }
  cases.push_back({"several attachments", {.attachments = {file(1), file(57), file(65665), file(0)}}});
  for (SizeCase& sizeCase : cases) {
    SCOPED_TRACE(sizeCase.name);
    TVqMessage message;
    auto compose = [&] {
      ComposeTestMail(message, sizeCase.mail);
      message.Date = 1796634303;  // the same date text both times
    };
    compose();
    const int64_t computed = message.FileSize();
    EXPECT_FALSE(message.WritingFile());
    compose();
    EXPECT_EQ(computed, WrittenSize(message));
  }
}
