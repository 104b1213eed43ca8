// WriteAsFile hands a stream exactly the bytes of the file copy (Bcc and the final "."
// included): the send run counts them as the size of a mail it does not keep on disk.
#include <gtest/gtest.h>

#include "MessageFixture.h"
#include "platform/VqStream.h"

TEST(WriteAsFileTest, StreamGetsTheBytesOfTheFileCopy) {
  const std::string dir = TestDirectory("write_as_file");
  WriteFileBytes(dir + "/anhang.bin", std::string(1000, '\x7f'));
  TTestMail mail;
  mail.bcc = "secret@example.org";
  mail.body = {"Grüße", ".Punkt"};
  mail.attachments = {dir + "/anhang.bin"};
  TVqMessage message;
  ComposeTestMail(message, mail);

  TVqMemoryStream stream;
  message.WriteAsFile(stream);
  EXPECT_FALSE(message.WritingFile());
  EXPECT_NE(stream.Bytes().find("\r\nBcc: secret@example.org\r\n"), std::string::npos);
  EXPECT_EQ(MaskBoundaries(stream.Bytes()), MaskBoundaries(FileCopy(message, dir + "/mail.eml")));
}
