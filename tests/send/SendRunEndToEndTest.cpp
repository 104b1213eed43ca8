// The real velquint binary in batch mode against real servers: the aiosmtpd server with
// verified STARTTLS and AUTH for mails that go out, the scripted server for refusals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>

#include "accounts/StoredPassword.h"
#include "tests/support/LinuxProgram.h"
#include "tests/support/RunVelquint.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/SmtpTestServer.h"
#include "tests/support/TestPki.h"

namespace {

using ::testing::HasSubstr;

// Starts the velquint program as a child process on account and text files in a scratch directory,
// then checks its exit code, what the server received and what the log says. The fixture's
// directory is the shared state: WriteAccount and Send put the input there, Log and Inspect read
// the results from it. Where a server takes part it has to exist before WriteAccount, because the
// account needs its port, and the account has to be written before Send. One derived fixture
// repeats a delivery per login type, the other bundles the checks of a run that must not send.
const std::string kSubject = "Grüße: Prüfung € und Кириллица";
// The third line starts with a dot, which SMTP doubles on the wire and the receiver has to undo.
// No Western single-byte code page holds both the euro sign and the Cyrillic letters, so a wrong
// charset shows up when Inspect compares the body.
const std::string kBody = "Hallo Jörg,\nanbei der Bericht (€ 12,50).\n.Punkt am Zeilenanfang\nПривет!\n";

// The defaults fit the account of the SMTP test server. The port has no usable default, so the
// tests set it. They use designated initializers, which must keep the order of the fields: port
// before auth, auth before password.
struct Account {
  std::string host = "localhost";
  int port = 0;
  std::string auth = "satDefault";
  std::string user = SmtpTestServerOptions::kUser;
  std::string password = SmtpTestServerOptions::kPassword;
};

// The same seed gives the same bytes on every platform, since the standard fixes the output of
// std::mt19937. Only the low eight bits of a draw are kept, so zero bytes and line breaks turn up
// in the data too.
std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// Escapes quotes, backslashes and line feeds; UTF-8 bytes pass through as they are. Other control
// characters are not escaped and JSON forbids them raw, so the text must not hold any. A quote
// gets a backslash put before it, while a line feed is replaced as a whole, which is why that
// branch skips the append below.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

// The log's texts without their time stamps.
std::vector<std::string> LogTexts(const std::string& log) {
  std::vector<std::string> texts;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    // Cuts at the first separator only, so a text that holds one itself stays whole: "time :
    // SMTPPort : 25" gives "SMTPPort : 25". A line without a separator is kept unchanged.
    size_t at = line.find(" : ");
    texts.push_back(at == std::string::npos ? line : line.substr(at + 3));
  }
  return texts;
}

// True when the patterns match lines of the log in this order (other lines may stand between).
::testing::AssertionResult LogFollows(const std::vector<std::string>& texts, const std::vector<std::string>& patterns) {
  // The position carries over from pattern to pattern, so a pattern is searched for only below the
  // previous match. Taking the earliest match leaves the most lines for the rest; a failure
  // therefore means that no matching order exists. A pattern has to fit the whole line, leading
  // blanks included.
  size_t line = 0;
  for (const std::string& pattern : patterns) {
    std::regex re(pattern);
    while (line < texts.size() && !std::regex_match(texts[line], re)) ++line;
    if (line == texts.size()) return ::testing::AssertionFailure() << "no line matching \"" << pattern << "\" in order";
    // Steps past the matched line, so that two equal patterns need two lines, as with the two
    // rulers around the version line.
    ++line;
  }
  return ::testing::AssertionSuccess();
}

// Googletest builds a new fixture object for a test, so no test sees the account, log or mails of
// another.
class SendRunEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { TestPki::Get().TrustInEnvironment(); }

  // The section name has to agree with the /A:Test that Send passes. Opening the file truncates
  // it, so a second call replaces the account. The stream is closed on return, which puts the
  // whole text on disk before the program starts.
  void WriteAccount(const Account& account) {
    std::filesystem::create_directories(dir.File("velquint"));
    std::ofstream ini(dir.File("velquint/Velquint.ini"));
    ini << "[ACCOUNT-Test]\nSMTPServer=" << account.host << "\nSMTPPort=" << account.port
        << "\nSMTPAuthentification=" << account.auth << "\nUsername=" << account.user
        << "\nPassword=" << PasswordToIni(account.password)
        << "\nSenderRealname=Jörg Müller\nSenderEmail=joerg@example.org\n";
  }

  // Rewrites to.txt and mail.txt on each call, so a test that wants another body has to use a
  // different file name. The extra options go behind the standard ones, which lets a test override
  // one by repeating it. The directory is also passed as the configuration home; that is where the
  // program finds velquint/Velquint.ini and where Log finds the log file.
  TRunResult Send(std::vector<std::string> extra, const std::string& to = "anna@example.org\n") {
    dir.Write("to.txt", to);
    dir.Write("mail.txt", kBody);
    std::vector<std::string> arguments = {
        "/A:Test", "/S:" + kSubject, "/M:" + dir.File("mail.txt"), "/T:" + dir.File("to.txt"), "/LOG", "/SILENT"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return RunVelquint({.arguments = arguments,
                        .workingDirectory = dir.Path(),
                        .environment = {{"XDG_CONFIG_HOME", dir.Path()}},
                        .timeoutMs = 60000});
  }

  std::vector<std::string> Log() const { return LogTexts(dir.Read("velquint/Logfile.log")); }

  // Problems the e-mail parser finds in the mail against what was sent. The attachments are
  // pairs of name and file in dir (the parser runs there: the test's full paths would not be
  // Linux paths on Windows).
  std::string Inspect(const StoredMail& mail, const std::string& subtype, const std::string& body,
                      const std::string& to, const std::string& cc,
                      const std::vector<std::pair<std::string, std::string>>& attachments) {
    std::string list;
    for (const auto& [name, file] : attachments) {
      list += (list.empty() ? "" : ",") + std::string("{\"name\":") + JsonString(name) +
              ",\"path\":" + JsonString(file) + "}";
    }
    dir.Write("expect.json", "{\"subject\":" + JsonString(kSubject) +
                                 ",\"from\":[\"Jörg Müller\",\"joerg@example.org\"],\"to\":" + to + ",\"cc\":" + cc +
                                 ",\"subtype\":" + JsonString(subtype) + ",\"body\":" + JsonString(body) +
                                 ",\"attachments\":[" + list + "]}");
    TRunResult run = RunLinuxProgram(
        {"/usr/bin/python3", VQ_SOURCE_DIR "/tests/send/inspect_mail.py", mail.file, "expect.json"}, dir.Path());
    const std::string output = run.out + run.err;
    // The exit code decides, not the output: 0 gives an empty string even if something was
    // printed. A failure without any output gets a text of its own, otherwise the caller's
    // comparison with "" would pass.
    return run.exitCode == 0 ? "" : output.empty() ? "inspection failed" : output;
  }

  TScratchDir dir;
};

// The parameter is used twice: as the authentication value in the account file and as the text the
// log must show for it.
class SendsWithEveryLogin : public SendRunEndToEnd, public ::testing::WithParamInterface<const char*> {};

TEST_P(SendsWithEveryLogin, DeliversTextAttachmentsAndBlindCopies) {
  SmtpTestServer server;
  WriteAccount({.port = server.Port(), .auth = GetParam()});
  // A non-ASCII file name and bytes of all kinds test the encoding of both name and content; the
  // empty file next to it covers an attachment of zero length.
  std::string binary = dir.Write("Bericht März.bin", RandomBytes(100000, 7));
  std::string empty = dir.Write("leer.txt", "");
  dir.Write("attachments.txt", binary + "\n" + empty + "\n");
  dir.Write("cc.txt", "cc@example.org\n");
  dir.Write("bcc.txt", "geheim@example.org\n");

  TRunResult run = Send({"/C:" + dir.File("cc.txt"), "/B:" + dir.File("bcc.txt"), "/D:" + dir.File("attachments.txt")});

  ASSERT_EQ(run.exitCode, 0) << run.err << server.Log();
  ASSERT_TRUE(server.WaitForMessages(1));
  StoredMail mail = server.Messages().at(0);
  EXPECT_EQ(mail.sender, "joerg@example.org");
  // The envelope lists To, CC and BCC in this order. The blind copy may appear here only; the
  // check of the content below makes sure that the mail itself does not name it.
  EXPECT_THAT(mail.recipients, ::testing::ElementsAre("anna@example.org", "cc@example.org", "geheim@example.org"));
  EXPECT_EQ(Inspect(mail, "plain", kBody, "[[\"\",\"anna@example.org\"]]", "[[\"\",\"cc@example.org\"]]",
                    {{"Bericht März.bin", "Bericht März.bin"}, {"leer.txt", "leer.txt"}}),
            "");
  EXPECT_THAT(mail.content, ::testing::Not(HasSubstr("geheim@")));
  EXPECT_THAT(run.err, ::testing::IsEmpty());
  // The leading blanks belong to the patterns, as they show the nesting in the log: one before
  // DoSending, two before SendMail, four before the SMTP events.
  EXPECT_TRUE(LogFollows(Log(), {
                                    "={81}",
                                    "Velquint Version 1\\.4\\.9\\.0 - Debuglog",
                                    "={81}",
                                    "Starte DoSending",
                                    " DoSending \\(OneMailPerReceipt=false\\)",
                                    "  Starte SendMail",
                                    "   SMTPServer:localhost",
                                    "   SMTPUsername : tester",
                                    std::string("   SMTPAuthenticationType : ") + GetParam(),
                                    "   SMTPPort : [0-9]+",
                                    "   Messages-ID: <vlq[0-9]{14}A9I8H6L1ABHW678H832@local>",
                                    "   From:joerg@example\\.org",
                                    "   Mailto:anna@example\\.org",
                                    "   CC:cc@example\\.org",
                                    "   BCC:geheim@example\\.org",
                                    "   Attachement:.*Bericht März\\.bin",
                                    "   Attachement:.*leer\\.txt",
                                    "   EmailMessage als temp\\. Datei gespeichert in:\".*\\$VQ[0-9A-F]+\\.TMP\"",
                                    "   Mailsize:[1-9][0-9]*",
                                    "   Starte SMTP\\.Sendmail",
                                    "    SMTP\\.Status : Connected\\.",
                                    "    SMTP\\.Connected : Connected",
                                    "    SMTP\\.WorkBegin : \\(0 Bytes \\)",
                                    "    SMTP\\.Work : Sende \\.\\.\\. \\([0-9]+ Bytes gesendet\\)",
                                    "    SMTP\\.WorkEnd : ",
                                    "    SMTP\\.Sendmail : OK",
                                    "    SMTP\\.Status : Disconnecting\\.",
                                    "    SMTP\\.Disonnected : Disonnected",
                                    "    SMTP\\.Status : Disconnected\\.",
                                    "  Ende SendMail",
                                    "Ende DoSending",
                                }));
}

INSTANTIATE_TEST_SUITE_P(Logins, SendsWithEveryLogin, ::testing::Values("satDefault", "satSASL"));

TEST_F(SendRunEndToEnd, HtmlIsTheOnlyText) {
  SmtpTestServer server;
  WriteAccount({.port = server.Port()});
  const std::string html = "<html><body><p>Gr&uuml;&szlig;e</p><br>€</body></html>\n";
  dir.Write("mail.html", html);
  TRunResult run = Send({"/Y:TEXT/HTML", "/M:" + dir.File("mail.html")});
  // The later /M: wins; the HTML file is the body.
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_TRUE(server.WaitForMessages(1));
  EXPECT_EQ(Inspect(server.Messages().at(0), "html", html, "[[\"\",\"anna@example.org\"]]", "[]", {}), "");
}

TEST_F(SendRunEndToEnd, OneMailPerRecipientKeepsTheCopiesAndSkipsEmptyEntries) {
  SmtpTestServer server;
  WriteAccount({.port = server.Port()});
  dir.Write("cc.txt", "cc@example.org\n");
  // The To file has three addresses, a blank line and a trailing separator. The two empty entries
  // must not become mails of their own, so three mails are expected and not five.
  TRunResult run =
      Send({"/C:" + dir.File("cc.txt"), "/ONEMAILPERRECEIPT"}, "a@example.org\nb@example.org\n\nc@example.org;\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_TRUE(server.WaitForMessages(3));
  std::vector<StoredMail> mails = server.Messages();
  // The wait above only asks for three mails; this also catches a fourth, and it guards the
  // indexing below.
  ASSERT_EQ(mails.size(), 3u);
  const char* to[] = {"a@example.org", "b@example.org", "c@example.org"};
  for (size_t i = 0; i < 3; ++i) {
    // The CC address is in the envelope of each mail, so it gets three copies in this run.
    EXPECT_THAT(mails[i].recipients, ::testing::ElementsAre(to[i], "cc@example.org"));
    EXPECT_EQ(
        Inspect(mails[i], "plain", kBody, std::string("[[\"\",\"") + to[i] + "\"]]", "[[\"\",\"cc@example.org\"]]", {}),
        "");
    // The search begins at the top of the log for each recipient. The Start line with the address
    // anchors it, so the lines after it belong to that recipient's mail or a later one.
    EXPECT_TRUE(LogFollows(Log(), {std::string(" DoSending \\(Start OneMailPerReceipt: ") + to[i] + "\\)",
                                   "  Starte SendMail", "    SMTP\\.Sendmail : OK", "  Ende SendMail",
                                   std::string(" DoSending \\(Ende OneMailPerReceipt: ") + to[i] + "\\)"}));
  }
}

class FailsWithExitCodeOne : public SendRunEndToEnd {
 protected:
  // The pattern stands for everything behind "Error:" up to the end of the line, so a caller that
  // knows only part of the text needs ".*" on both sides. The closing lines are required as well:
  // a failed mail must not cut the log short.
  void ExpectNotSent(const TRunResult& run, const std::string& pattern) {
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_FALSE(run.timedOut);
    EXPECT_TRUE(LogFollows(Log(), {"   Starte SMTP\\.Sendmail", "    SMTP\\.Sendmail : Error:" + pattern,
                                   "  Ende SendMail", "Ende DoSending"}));
    // Compares the plain text, not a pattern, and goes through the whole log, because LogFollows
    // skips over lines that it was not asked for.
    for (const std::string& line : Log()) EXPECT_NE(line, "    SMTP.Sendmail : OK");
  }
};

TEST_F(FailsWithExitCodeOne, WrongPassword) {
  SmtpTestServer server;
  WriteAccount({.port = server.Port(), .password = "wrong"});
  ExpectNotSent(Send({}), ".*Authentication credentials invalid.*");
  EXPECT_TRUE(server.Messages().empty());
}

TEST_F(FailsWithExitCodeOne, ServerWithoutStartTlsGetsNoCredentialsAndNoMail) {
  // The server offers AUTH but no STARTTLS. A client that logged in without TLS would leave an
  // AUTH line between EHLO and QUIT in the transcript.
  ScriptedServer server(ServerScript::Happy().ExtensionsBeforeTls({"8BITMIME", "AUTH PLAIN LOGIN"}));
  WriteAccount({.port = server.Port()});
  ExpectNotSent(Send({}), "SSL is not available on this server\\.");
  ASSERT_TRUE(server.WaitForSessions(1));
  EXPECT_THAT(server.Transcript(), ::testing::ElementsAre(::testing::StartsWith("EHLO "), "QUIT"));
}

TEST_F(FailsWithExitCodeOne, CertificateForAnotherName) {
  // The account connects to "localhost", while this certificate is made out to another name, so
  // the handshake has to fail at the name check.
  ScriptedServer server(ServerScript::Happy().TlsCertificate(TestPki::Get().OtherName()));
  WriteAccount({.port = server.Port()});
  ExpectNotSent(Send({}), "SSL negotiation failed\\..*");
  EXPECT_TRUE(server.Messages().empty());
}

TEST_F(FailsWithExitCodeOne, RefusedRecipient) {
  ScriptedServer server(ServerScript::Happy().On("RCPT", ServerScript().Send("550 5.1.1 No such user")));
  WriteAccount({.port = server.Port()});
  ExpectNotSent(Send({}), ".*No such user.*");
  EXPECT_TRUE(server.Messages().empty());
}

TEST_F(FailsWithExitCodeOne, UnreachableServer) {
  // The test relies on nothing listening on port 1 of the loopback address. The expected text
  // carries the Winsock number 10061 on Linux too.
  WriteAccount({.host = "127.0.0.1", .port = 1});
  ExpectNotSent(Send({}), "Socket Error # 10061  Connection refused\\.");
}

TEST_F(FailsWithExitCodeOne, AnyFailedMailOfAPerRecipientRunFailsTheRun) {
  // The second of three mails fails (an address that cannot go on the wire); the third
  // still goes out, and the run says 1.
  SmtpTestServer real;
  WriteAccount({.port = real.Port()});
  TRunResult run = Send({"/ONEMAILPERRECEIPT"}, "a@example.org\nbö@example.org\nc@example.org\n");
  EXPECT_EQ(run.exitCode, 1) << run.err;
  // Two mails are expected, for a@ and c@. The exit code alone would not show whether the run went
  // on after the failure.
  ASSERT_TRUE(real.WaitForMessages(2));
  EXPECT_TRUE(
      LogFollows(Log(), {" DoSending \\(Start OneMailPerReceipt: c@example\\.org\\)", "    SMTP\\.Sendmail : OK"}));
}

}  // namespace
