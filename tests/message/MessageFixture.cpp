/*
 * Composes test mails, writes them to memory or to a file and brings the bytes into a form that
 * tests can compare. A test usually calls ComposeTestMail, then WireCopy or FileCopy, then
 * MaskBoundaries, because boundaries change with each writing, and finally CrLfLines. Composing
 * starts with Reset, so one message object can carry several mails.
 */
#include "MessageFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "message/VqMessageWriter.h"
#include "smtp/ConnectionOutput.h"
#include "smtp/connection/VqIOHandlerStream.h"

void ComposeTestMail(TVqMessage& message, const TTestMail& mail) {
  message.Reset();
  message.AddHeaderLine("X-Mailer: Velquint Version 1.4.9.0 - https://velquint.example");
  message.SetMessageId("vlq20261207090503A9I8H6L1ABHW678H832@local");
  // The current time; a test that compares dates sets Date again after composing.
  message.Date = std::time(nullptr);
  message.From().Name = mail.senderName;
  message.From().Address = mail.senderAddress;
  message.Recipients.SetAddressesText(mail.to);
  message.CCList.SetAddressesText(mail.cc);
  message.BccList.SetAddressesText(mail.bcc);
  message.Subject = mail.subject;
  message.ReplyTo.SetAddressesText(mail.senderAddress);
  message.SetContentType("multipart/alternative");
  // Part 0 gets the body too, but its multipart type means that just its closing boundary is
  // written. The text comes from part 1, so the order of the two matters.
  TVqText& alternative = message.Parts.Add<TVqText>(mail.body);
  alternative.SetContentType("multipart/alternative");
  alternative.SetContentTransfer("quoted-printable");
  alternative.SetContentDisposition("inline");
  TVqText& text = message.Parts.Add<TVqText>(mail.body);
  text.SetContentType(mail.contentType);
  text.SetContentTransfer("quoted-printable");
  text.SetContentDisposition("inline");
  for (const std::string& path : mail.attachments) {
    message.Parts.Add<TVqAttachmentFile>(path);
    message.ContentDisposition = "inline";
  }
  if (!mail.attachments.empty()) message.SetContentType("multipart/mixed");
}

std::string WireCopy(TVqMessage& message) {
  // Declared before the connection, whose handler keeps a pointer to it, so that it is destroyed
  // after it.
  TVqMemoryStream stream;
  TVqTCPConnection connection;
  connection.SetIOHandler(std::make_unique<TVqIOHandlerStream>(&stream));
  connection.IOHandler()->Open();
  TVqConnectionOutput output(connection);
  TVqMessageWriter(output).WriteMessage(message);
  return stream.Bytes();
}

std::string FileCopy(TVqMessage& message, const std::string& path) {
  message.WriteToFile(path);
  return ReadFileBytes(path);
}

std::string MaskBoundaries(std::string text) {
  static const std::regex kBoundary("[0-9A-Za-z]*=_[0-9A-Za-z]*");
  std::vector<std::string> seen;
  std::string result;
  auto last = text.cbegin();
  for (std::sregex_iterator it(text.begin(), text.end(), kBoundary), end; it != end; ++it) {
    std::string found = it->str();
    // Shorter matches are left as they are: last does not move, so their text is copied with the
    // next piece. A boundary seen before gets its old number, so the same one reads B0 in the
    // header and in the body.
    if (found.size() != 34) continue;
    auto known = std::find(seen.begin(), seen.end(), found);
    if (known == seen.end()) known = seen.insert(seen.end(), found);
    result.append(last, text.cbegin() + it->position());
    result += "B" + std::to_string(known - seen.begin());
    last = text.cbegin() + it->position() + it->length();
  }
  result.append(last, text.cend());
  return result;
}

// The final CR LF adds no empty line: "a", CR LF, CR LF gives "a" and "". The checks are EXPECT
// because ASSERT cannot be used in a function that returns a value.
std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "bare line end in: " << line;
    lines.push_back(std::move(line));
    start = end + 2;
  }
  EXPECT_TRUE(text.empty() || text.ends_with("\r\n"));
  return lines;
}

std::string TestDirectory(const std::string& name) {
  std::filesystem::path dir = std::filesystem::path(VQ_BINARY_DIR) / "test-output" / "message" / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

// The path is UTF-8, as the program takes it; on Windows a plain string would be read in the
// ANSI code page.
void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(std::filesystem::path(std::u8string(path.begin(), path.end())), std::ios::binary) << bytes;
}
