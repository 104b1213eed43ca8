// The bytes of a mail on the wire, for a table of messages, against recorded copies in
// tests/smtp/data/wire/: the single mail (Deliver), a mail of a kept, pipelining
// connection (SendMail) and the file copy must all give exactly these bytes, however the
// writer portions, batches or overlaps its work. Boundaries are masked (they are random).
// Large copies are kept as their SHA-256 and size.
//
// VQ_WRITE_WIRE_COPIES=1 writes the copies from the single-mail path instead of comparing:
// only for a deliberate change of the wire format.
#include <openssl/evp.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "tests/smtp/SmtpTestClient.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kLargestKeptWhole = 64 * 1024;

fs::path CopiesDirectory() { return fs::path(VQ_SOURCE_DIR) / "tests" / "smtp" / "data" / "wire"; }

fs::path FilesDirectory() {
  fs::path dir = fs::path(VQ_BINARY_DIR) / "test-output" / "smtp" / "wire";
  fs::create_directories(dir);
  return dir;
}

// Bytes of every value, in an order that repeats no short pattern: base64 lines differ.
std::string AwkwardBytes(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  uint32_t state = seed;
  for (char& c : bytes) {
    state = state * 1664525u + 1013904223u;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

std::string AttachmentFile(const std::string& name, const std::string& bytes) {
  const fs::path path = FilesDirectory() / name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path.string();
}

// A boundary is 34 letters and digits with "=_" among them; each is named by its first
// appearance.
std::string MaskBoundaries(const std::string& text) {
  auto alnum = [&text](size_t at) { return std::isalnum(static_cast<unsigned char>(text[at])) != 0; };
  std::string result;
  std::vector<std::string> seen;
  size_t from = 0;
  for (size_t at = text.find("=_"); at != std::string::npos; at = text.find("=_", at + 2)) {
    size_t start = at, end = at + 2;
    while (start > from && alnum(start - 1)) --start;
    while (end < text.size() && alnum(end)) ++end;
    if (end - start != 34) continue;
    const std::string found = text.substr(start, end - start);
    auto known = std::find(seen.begin(), seen.end(), found);
    if (known == seen.end()) known = seen.insert(seen.end(), found);
    result.append(text, from, start - from);
    result += "BOUNDARY" + std::to_string(known - seen.begin());
    from = end;
  }
  return result + text.substr(from);
}

std::string Sha256(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  std::ostringstream hex;
  for (unsigned int i = 0; i < length; ++i)
    hex << "0123456789abcdef"[digest[i] >> 4] << "0123456789abcdef"[digest[i] & 15];
  return hex.str();
}

// What is kept of a masked wire copy: the bytes, or for a large one its digest and size.
std::string Kept(const std::string& masked) {
  if (masked.size() <= kLargestKeptWhole) return masked;
  return "sha256 " + Sha256(masked) + " size " + std::to_string(masked.size()) + "\n";
}

struct WireCase {
  std::string name;
  std::function<void(TVqMessage&)> fill;
};

void Header(TVqMessage& message) {
  message.From().Name = "Max Mustermann";
  message.From().Address = "sender@example.org";
  message.Recipients.SetAddressesText("one@example.org, Zwei <two@example.org>");
  message.Subject = "Grüße im Betreff";
  message.SetMessageId("wire-test-1@local");
  message.Date = 1796634303;  // 7 Dec 2026 08:05:03 UTC
}

void WithAttachments(TVqMessage& message, const std::vector<std::pair<std::string, std::string>>& files) {
  Header(message);
  message.Body = {"Im Anhang."};
  for (const auto& [name, bytes] : files) message.Parts.Add<TVqAttachmentFile>(AttachmentFile(name, bytes));
}

void WithAttachmentOfSize(TVqMessage& message, size_t size) {
  WithAttachments(message,
                  {{"data-" + std::to_string(size) + ".bin", AwkwardBytes(size, static_cast<uint32_t>(size))}});
}

// Lines that end the data or end a line by halves, where dot-stuffing and CR LF matter.
const std::vector<std::string> kDotsAndLineEnds = {
    ".",
    "..",
    ".starts with a dot",
    "",
    " .space first",
    "bare\rCR inside",
    "bare\nLF inside",
    "ends with CR\r",
    "\r\n",
    "a line with trailing blanks   ",
    "\t.tab first",
    std::string(1000, 'x'),
};

// A line that, sent as it stands, would end the data and hand the server commands of its
// own: its line breaks must leave as CR LF with the dot doubled, whichever kind they are.
const std::string kSmuggled =
    "a\r\n.\r\nMAIL FROM:<evil@example.org>\r\nRCPT TO:<victim@example.org>\r\nDATA\r\nSmuggled\r\n";
const std::vector<std::string> kEmbeddedEnds = {kSmuggled, "bare LF\n.\nQUIT", "bare CR\r.\rQUIT", "\r\n.", "last"};

std::vector<WireCase> Cases() {
  return {
      {"plain-text",
       [](TVqMessage& m) {
         Header(m);
         m.SetEncoding(mePlainText);
         m.Body = kDotsAndLineEnds;
       }},
      {"mime-text-dots",
       [](TVqMessage& m) {
         Header(m);
         m.Body = kDotsAndLineEnds;
       }},
      {"mime-8bit-text",
       [](TVqMessage& m) {
         Header(m);
         TVqText& text = m.Parts.Add<TVqText>(std::vector<std::string>{"Grüße, Ärger, Öl", ".Punkt", "€ und ½"});
         text.SetContentType("text/plain");
         text.CharSet = "utf-8";
         text.SetContentTransfer("8bit");
       }},
      {"html-and-text",
       [](TVqMessage& m) {
         Header(m);
         m.SetContentType("multipart/alternative");
         TVqText& plain = m.Parts.Add<TVqText>(std::vector<std::string>{"Hallo Welt", ". fast das Ende", "Grüße"});
         plain.SetContentType("text/plain");
         TVqText& html = m.Parts.Add<TVqText>(
             std::vector<std::string>{"<html><body>", ".<p>Grüße</p>", std::string(200, '=') + "</body></html>"});
         html.SetContentType("text/html");
         html.SetContentTransfer("base64");
       }},
      {"no-encode",
       [](TVqMessage& m) {
         Header(m);
         m.NoEncode = true;
         m.AddHeaderLine("From: sender@example.org");
         m.AddHeaderLine("Subject: roh");
         m.Body = kDotsAndLineEnds;
       }},
      {"attachment-0", [](TVqMessage& m) { WithAttachmentOfSize(m, 0); }},
      {"attachment-1", [](TVqMessage& m) { WithAttachmentOfSize(m, 1); }},
      {"attachment-2", [](TVqMessage& m) { WithAttachmentOfSize(m, 2); }},
      {"attachment-57", [](TVqMessage& m) { WithAttachmentOfSize(m, 57); }},
      {"attachment-75", [](TVqMessage& m) { WithAttachmentOfSize(m, 75); }},
      {"attachment-76", [](TVqMessage& m) { WithAttachmentOfSize(m, 76); }},
      {"attachment-77", [](TVqMessage& m) { WithAttachmentOfSize(m, 77); }},
      {"attachment-151", [](TVqMessage& m) { WithAttachmentOfSize(m, 151); }},
      {"attachment-153", [](TVqMessage& m) { WithAttachmentOfSize(m, 153); }},
      {"attachment-line-ends",
       [](TVqMessage& m) {
         WithAttachments(m, {{"dots.txt", ".\r\n..\r\n.\r\r\n\n.\n"}, {"leer.txt", ""}});
       }},
      // Around the sizes in which attachment data and the body leave, and far beyond them.
      {"attachment-8191", [](TVqMessage& m) { WithAttachmentOfSize(m, 8191); }},
      {"attachment-65664", [](TVqMessage& m) { WithAttachmentOfSize(m, 65664); }},
      {"attachment-65665", [](TVqMessage& m) { WithAttachmentOfSize(m, 65665); }},
      {"attachment-large", [](TVqMessage& m) { WithAttachmentOfSize(m, 3 * 1024 * 1024 + 7); }},
      {"attachments-several",
       [](TVqMessage& m) {
         WithAttachments(
             m,
             {{"eins.bin", AwkwardBytes(100000, 1)}, {"zwei.txt", ".zwei\r\n"}, {"drei.bin", AwkwardBytes(131072, 3)}});
         TVqText& html = m.Parts.Add<TVqText>(std::vector<std::string>{"<p>.</p>", "."});
         html.SetContentType("text/html");
       }},
      {"plain-embedded-end",
       [](TVqMessage& m) {
         Header(m);
         m.SetEncoding(mePlainText);
         m.Body = kEmbeddedEnds;
       }},
      {"no-encode-embedded-end",
       [](TVqMessage& m) {
         Header(m);
         m.NoEncode = true;
         m.AddHeaderLine("Subject: " + kSmuggled);
         m.Body = kEmbeddedEnds;
       }},
      {"mime-embedded-end",
       [](TVqMessage& m) {
         Header(m);
         m.Body = kEmbeddedEnds;
         TVqText& text = m.Parts.Add<TVqText>(kEmbeddedEnds);
         text.SetContentType("text/plain");
         text.SetContentTransfer("8bit");
         m.Parts.Add<TVqAttachmentFile>(AttachmentFile("end.txt", kSmuggled));
       }},
      {"header-embedded-end",
       [](TVqMessage& m) {
         Header(m);
         m.Subject = kSmuggled;
         m.From().Name = kSmuggled;
         m.Recipients[0].Name = kSmuggled;
         m.CCList.Add().Name = kSmuggled;
         m.CCList[0].Address = "cc@example.org";
         m.Body = {"ok"};
       }},
  };
}

class WireBytesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC0", 1);
    tzset();
  }
  void TearDown() override {
    unsetenv("TZ");
    tzset();
  }

  static constexpr const char* kMailer = "Velquint wire test";

  // The DATA body the server got from one Deliver over a fresh connection.
  static std::string Delivered(const WireCase& wireCase) {
    SmtpSession session;
    session.Start(ServerScript::Happy());
    session.smtp.MailAgent = kMailer;
    TVqMessage message;
    wireCase.fill(message);
    session.smtp.ConnectAndGreet();
    session.smtp.Deliver(message);
    session.smtp.QuitAndClose();
    EXPECT_TRUE(session.server->WaitForSessions(1));
    EXPECT_THAT(session.server->Problems(), ::testing::IsEmpty());
    return session.server->Messages().empty() ? std::string() : session.server->Messages()[0];
  }

  // The DATA body of a mail on a pipelining connection, sent after another mail whose
  // commands went out with it.
  static std::string SentOnKeptConnection(const WireCase& wireCase) {
    ServerScript script = ServerScript::Happy();
    std::vector<std::string> extensions = script.ExtensionsAfterTls();
    extensions.push_back("PIPELINING");
    script.ExtensionsAfterTls(std::move(extensions));
    SmtpSession session;
    session.Start(std::move(script));
    session.smtp.MailAgent = kMailer;
    session.smtp.AllowPipelining = true;
    session.smtp.OpenSession();
    TVqMessage first;
    first.From().Address = "sender@example.org";
    first.Recipients.Add().Address = "first@example.org";
    first.Body = {"erste"};
    TVqMessage message;
    wireCase.fill(message);
    const TVqEnvelope envelope = EnvelopeOf(message);
    EXPECT_EQ(session.smtp.SendMail(first, EnvelopeOf(first), 0, &envelope).result, TVqMailResult::Sent);
    EXPECT_EQ(session.smtp.SendMail(message, envelope, 0).result, TVqMailResult::Sent);
    session.smtp.QuitAndClose();
    EXPECT_TRUE(session.server->WaitForSessions(1));
    EXPECT_THAT(session.server->Problems(), ::testing::IsEmpty());
    return session.server->Messages().size() < 2 ? std::string() : session.server->Messages()[1];
  }

  // The file copy: the wire bytes and the final "." line. Its own In-Reply-To line (the
  // message's id) is taken out.
  static std::string FileCopy(const WireCase& wireCase) {
    TVqMessage message;
    wireCase.fill(message);
    message.ExtraHeaders.SetHeaderValue("X-Mailer", kMailer);
    const std::string path = (FilesDirectory() / (wireCase.name + ".eml")).string();
    message.WriteToFile(path);
    std::ifstream file(path, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(file), {});
    const std::string inReplyTo = "In-Reply-To: " + message.MessageId() + "\r\n";
    if (size_t at = bytes.find(inReplyTo); at != std::string::npos) bytes.erase(at, inReplyTo.size());
    return bytes;
  }
};

TEST_F(WireBytesTest, EveryPathWritesTheRecordedBytes) {
  const bool record = std::getenv("VQ_WRITE_WIRE_COPIES") != nullptr;
  for (const WireCase& wireCase : Cases()) {
    SCOPED_TRACE(wireCase.name);
    const std::string delivered = MaskBoundaries(Delivered(wireCase));
    const fs::path copy = CopiesDirectory() / (wireCase.name + ".eml");
    if (record) {
      fs::create_directories(CopiesDirectory());
      std::ofstream(copy, std::ios::binary) << Kept(delivered);
    }
    std::ifstream file(copy, std::ios::binary);
    ASSERT_TRUE(file) << copy;
    const std::string recorded(std::istreambuf_iterator<char>(file), {});
    EXPECT_EQ(Kept(delivered), recorded) << "single mail";
    EXPECT_EQ(Kept(MaskBoundaries(SentOnKeptConnection(wireCase))), recorded) << "kept connection";
    EXPECT_EQ(Kept(MaskBoundaries(FileCopy(wireCase))), Kept(delivered + ".\r\n")) << "file copy";
  }
}

// Text with line breaks and dots of its own, in the body or in header values, reaches the
// server as one mail: no line of it ends the data early, no command follows from it.
TEST_F(WireBytesTest, EmbeddedEndsOfDataStayInsideTheMail) {
  for (const WireCase& wireCase : Cases()) {
    if (wireCase.name.find("embedded-end") == std::string::npos) continue;
    SCOPED_TRACE(wireCase.name);
    SmtpSession session;
    session.Start(ServerScript::Happy());
    TVqMessage message;
    wireCase.fill(message);
    session.smtp.ConnectAndGreet();
    session.smtp.Deliver(message);
    session.smtp.QuitAndClose();
    ASSERT_TRUE(session.server->WaitForSessions(1));
    EXPECT_THAT(session.server->Problems(), ::testing::IsEmpty());
    ASSERT_EQ(session.server->Messages().size(), 1u);
    const std::vector<std::string> transcript = session.server->Transcript();
    auto count = [&transcript](std::string_view start) {
      return std::count_if(transcript.begin(), transcript.end(),
                           [start](const std::string& line) { return line.starts_with(start); });
    };
    EXPECT_EQ(count("MAIL FROM"), 1);
    EXPECT_EQ(count("RCPT TO:<victim"), 0);
    EXPECT_EQ(count("QUIT"), 1);
    const std::string body = session.server->Messages()[0];
    EXPECT_THAT(body, ::testing::Not(::testing::HasSubstr("\r\n.\r\n")));
    for (size_t at = body.find_first_of("\r\n"); at != std::string::npos; at = body.find_first_of("\r\n", at + 2))
      ASSERT_EQ(body.compare(at, 2, "\r\n"), 0) << "a bare line break at " << at;
  }
}

}  // namespace
