#pragma once
// Messages put together the way the send run composes them, and their written bytes.
#include <string>
#include <vector>

#include "message/VqMessage.h"
#include "platform/TextFile.h"  // ReadFileBytes

struct TTestMail {
  std::string senderName = "Max Mustermann";
  std::string senderAddress = "max@example.org";
  std::string to = "a@example.org,b@example.org";
  std::string cc;
  std::string bcc;
  std::string subject = "Test";
  std::string contentType = "text/plain";
  std::vector<std::string> body = {"Hallo Welt"};
  std::vector<std::string> attachments;
};

// Fills the message as composition does: X-Mailer, id, date, addresses, the empty
// multipart/alternative part 0, the text part 1 and one part per attachment.
void ComposeTestMail(TVqMessage& message, const TTestMail& mail);

// The bytes sent on the wire (without the final "." the SMTP client adds).
std::string WireCopy(TVqMessage& message);
// The bytes of WriteToFile.
std::string FileCopy(TVqMessage& message, const std::string& path);

// The generated boundaries replaced by B0, B1, ... in order of appearance.
std::string MaskBoundaries(std::string text);
// Splits at CR LF; fails the test on a lone CR or LF.
std::vector<std::string> CrLfLines(const std::string& text);

// A fresh directory for files of one test.
std::string TestDirectory(const std::string& name);
void WriteFileBytes(const std::string& path, const std::string& bytes);
