// Per-recipient runs under the delivery settings: the real velquint binary against the
// scripted server for exact dialogues and faults, and the planning parts on their own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

#include "accounts/StoredPassword.h"
#include "send/RateLimiter.h"
#include "send/RetryPolicy.h"
#include "tests/support/RunVelquint.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestPki.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// Starts the real program against a server that follows a script, and checks the exact dialogue,
// the retries and the final accounting of per-recipient runs. Send writes the settings and the
// lists into a scratch directory, runs the program and returns its exit code and stderr, while the
// server object keeps transcripts and mails for the checks that follow. Script rules such as
// On("MAIL", 3, ...) count commands separately for each connection, which decides many of the
// expected numbers. Rate limiter and retry policy are also tested directly, without a server.
// Files in the scratch directory outlive a single run, so tests with several runs remove those
// that would blur a check.
class BulkSend : public ::testing::Test {
 protected:
  void SetUp() override { TestPki::Get().TrustInEnvironment(); }

  // The settings text is inserted unchanged before the account header and must be empty or end
  // with a newline. The call blocks until the program ends; whileRunning gets its process id
  // meanwhile.
  TRunResult Send(const ScriptedServer& server, const std::string& settings, const std::vector<std::string>& extra = {},
                  std::string to = {}, std::function<void(int pid)> whileRunning = {}) {
    // An empty list stands for the three default recipients, so a test cannot use this function to
    // send to nobody.
    if (to.empty()) to = "a@example.org\nb@example.org\nc@example.org\n";
    std::filesystem::create_directories(dir.File("velquint"));
    // The temporary stream closes at the end of the statement, so the program finds a complete
    // file.
    std::ofstream(dir.File("velquint/Velquint.ini"))
        << "[SETTINGS]\n"
        << settings << "[ACCOUNT-Test]\nSMTPServer=localhost\nSMTPPort=" << server.Port()
        << "\nSMTPAuthentification=satDefault\nUsername=tester\nPassword=" << PasswordToIni("pw")
        << "\nSenderRealname=Jörg\nSenderEmail=joerg@example.org\n";
    dir.Write("to.txt", to);
    dir.Write("mail.txt", "Hallo\n");
    std::vector<std::string> arguments = {
        "/A:Test", "/S:Rundbrief", "/M:" + dir.File("mail.txt"), "/T:" + dir.File("to.txt"), "/ONEMAILPERRECEIPT",
        "/LOG"};
    if (silent) arguments.push_back("/SILENT");
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return RunVelquint({.arguments = arguments,
                        .workingDirectory = dir.Path(),
                        .environment = {{"XDG_CONFIG_HOME", dir.Path()}},
                        .timeoutMs = 60000,
                        .whileRunning = std::move(whileRunning)});
  }

  // The commands of all connections, without the login.
  static std::vector<std::string> Commands(const ScriptedServer& server) {
    // Connections are walked one after the other, so with parallel connections the result is
    // grouped by connection and not by time. RCPT lines stay whole because tests compare
    // addresses; the other commands are cut to four letters, which drops senders and parameters.
    // STARTTLS and AUTH match no verb in the list and fall out.
    std::vector<std::string> commands;
    for (size_t session = 0; session < server.SessionCount(); ++session)
      for (const std::string& line : server.Transcript(session))
        for (const char* verb : {"MAIL", "RCPT", "DATA", "RSET", "QUIT", "EHLO"})
          if (line.rfind(verb, 0) == 0) commands.push_back(line.rfind("RCPT", 0) == 0 ? line : line.substr(0, 4));
    return commands;
  }

  std::string Log() const { return dir.Read("velquint/Logfile.log"); }

  TScratchDir dir;
  bool silent = true;  // false: the boxes of the run appear on stderr
};

// The announced size of 100000 is far above these short mails, so the size check stays out of the
// way. Announcing PIPELINING is only the server's half; the client needs Pipelining=1 as well.
ServerScript Pipelining() {
  return ServerScript::Happy().ExtensionsAfterTls({"AUTH PLAIN LOGIN", "PIPELINING", "SIZE 100000"});
}

TEST_F(BulkSend, ReusesOneConnectionAndGroupsTheCommands) {
  ScriptedServer server(Pipelining());
  TRunResult run = Send(server, "MailsPerConnection=0\nPipelining=1\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_TRUE(server.WaitForSessions(1));
  EXPECT_EQ(server.SessionCount(), 1u);
  EXPECT_EQ(server.Messages().size(), 3u);
  EXPECT_THAT(server.Problems(), ::testing::IsEmpty());
  EXPECT_THAT(run.err, HasSubstr("Velquint: 3 gesendet, 0 fehlgeschlagen, 0 möglicherweise zugestellt"));
  // The log counts mails within a connection, so the number 2 shows the second mail using the
  // connection of the first.
  EXPECT_THAT(Log(), HasSubstr("    SMTP.Reuse : Verbindung wird weiterverwendet (Mail 2 dieser Verbindung)"));
  EXPECT_THAT(Log(), HasSubstr("    SMTP.Pipelining : RCPT TO:<c@example.org> : 250"));
}

TEST_F(BulkSend, AServerThatDropsTheConnectionAfterTheSecondMailGetsANewOne) {
  for (const char* settings : {"MailsPerConnection=0\n", "MailsPerConnection=0\nPipelining=1\n"}) {
    SCOPED_TRACE(settings);
    // The third MAIL on the first connection is the one for c, and the server closes instead of
    // answering. On the second connection it is MAIL number 1, so the rule does not strike again.
    // No RetryCount is set, yet the mail goes out: a lost reused connection is replaced without
    // needing a configured retry.
    ScriptedServer server(Pipelining().On("MAIL", 3, ServerScript().Close()));
    TRunResult run = Send(server, settings);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_TRUE(server.WaitForSessions(2));
    EXPECT_EQ(server.Messages().size(), 3u);
    EXPECT_EQ(server.SessionCount(), 2u);
  }
}

TEST_F(BulkSend, MailsPerConnectionOpensAFreshConnectionAtTheLimit) {
  ScriptedServer server(Pipelining());
  TRunResult run = Send(server, "MailsPerConnection=2\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_TRUE(server.WaitForSessions(2));
  // Three mails at two per connection make 2 + 1, hence two connections.
  EXPECT_EQ(server.SessionCount(), 2u);
  EXPECT_EQ(server.Messages().size(), 3u);
}

TEST_F(BulkSend, AllRecipientsRefusedUnderPipeliningSendsNoBodyAndKeepsTheConnection) {
  ScriptedServer server(Pipelining()
                            .On("RCPT", 1, ServerScript().Send("550 5.1.1 No such user"))
                            .On("DATA", 1, ServerScript().Send("554 5.5.1 No valid recipients")));
  TRunResult run = Send(server, "MailsPerConnection=0\nPipelining=1\n", {"/FAILEDLIST:" + dir.File("failed.txt")});
  EXPECT_EQ(run.exitCode, 1);
  ASSERT_TRUE(server.WaitForSessions(1));
  EXPECT_EQ(server.SessionCount(), 1u);
  EXPECT_EQ(server.Messages().size(), 2u);
  // DATA appears after the refused RCPT because the group leaves before its replies are read; the
  // server rejects it with 554 and no body follows. RSET then clears the open transaction, so b
  // and c can use the same connection, and one QUIT ends it. The two EHLO at the start are those
  // before and after STARTTLS.
  EXPECT_THAT(Commands(server), ::testing::ElementsAre("EHLO", "EHLO", "MAIL", "RCPT TO:<a@example.org>", "DATA",
                                                       "RSET", "MAIL", "RCPT TO:<b@example.org>", "DATA", "MAIL",
                                                       "RCPT TO:<c@example.org>", "DATA", "QUIT"));
  EXPECT_EQ(dir.Read("failed.txt"), "a@example.org\r\n");
  EXPECT_THAT(run.err, HasSubstr("Velquint: 2 gesendet, 1 fehlgeschlagen, 0 möglicherweise zugestellt"));
}

struct RetryCase {
  const char* name;
  ServerScript script;
  const char* settings;
  int exitCode;
  size_t messages;
  // The exact content of the failed list, one address per line with CRLF; empty when nobody
  // failed.
  const char* failed;
};

// RetryCount is the number of further attempts after the first, counted for each recipient, and
// RetryPause=0 keeps the test from waiting between them.
TEST_F(BulkSend, TemporaryFailuresAreRetriedUpToTheLimit) {
  // In the first case b gets 451 and its retry is MAIL 3 on the same connection, which passes. In
  // the second the 421 also closes: b succeeds as MAIL 1 of a new connection, c is MAIL 2 there
  // and is hit in turn, so both use their single retry. In the third no RCPT is ever accepted, and
  // all three fail after 1 + 2 attempts. In the fourth the 550 ends the mail to a despite three
  // allowed retries, while b and c still go out.
  const RetryCase cases[] = {
      {"4xx then success", Pipelining().On("MAIL", 2, ServerScript().Send("451 4.3.0 Try later")),
       "MailsPerConnection=0\nRetryCount=1\nRetryPause=0\n", 0, 3, ""},
      {"421 mid-run", Pipelining().On("MAIL", 2, ServerScript().Send("421 4.7.0 Too many").Close()),
       "MailsPerConnection=0\nPipelining=1\nRetryCount=1\nRetryPause=0\n", 0, 3, ""},
      {"4xx past the limit", Pipelining().On("RCPT", ServerScript().Send("450 4.2.0 Mailbox busy")),
       "RetryCount=2\nRetryPause=0\n", 1, 0, "a@example.org\r\nb@example.org\r\nc@example.org\r\n"},
      {"5xx is final", Pipelining().On("MAIL", 1, ServerScript().Send("550 5.7.1 Not allowed")),
       "MailsPerConnection=0\nRetryCount=3\nRetryPause=0\n", 1, 2, "a@example.org\r\n"},
  };
  for (const RetryCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(c.script);
    TRunResult run = Send(server, c.settings, {"/FAILEDLIST:" + dir.File("failed.txt")});
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(server.Messages().size(), c.messages);
    // The same file serves all four cases. The last expects a alone after a case that listed three
    // addresses, so a run must replace the list and not append to it.
    EXPECT_EQ(dir.Read("failed.txt"), c.failed);
  }
}

TEST_F(BulkSend, ALostConnectionAfterTheFinalDotIsNeverSentAgain) {
  // Every connection breaks after its first mail has been taken in, before the reply.
  ScriptedServer server(Pipelining().On("DATA", 1, ServerScript().Send("354 Go ahead").ReceiveData().Close()));
  // The server takes the body and closes without a reply, so the client cannot tell whether the
  // mail was accepted. Sending it again could produce a second copy, and that is why the three
  // allowed retries must stay unused.
  TRunResult run =
      Send(server, "MailsPerConnection=0\nRetryCount=3\nRetryPause=0\n", {"/FAILEDLIST:" + dir.File("failed.txt")});
  EXPECT_EQ(run.exitCode, 1);
  ASSERT_TRUE(server.WaitForSessions(3));
  // The rule applies to the first DATA of a connection, and each new connection starts counting
  // again, so all three mails meet the same break.
  EXPECT_EQ(server.SessionCount(), 3u);
  const std::vector<std::string> messages = server.Messages();
  ASSERT_EQ(messages.size(), 3u);  // one copy each, despite three retries allowed
  for (size_t i = 0; i < 3; ++i)
    EXPECT_THAT(messages[i], HasSubstr(std::string("To: ") + char('a' + i) + "@example.org"));
  // These recipients are not listed as failed: someone resending to that list would risk
  // duplicates. They appear only in the third count of the summary, and the exit code is still 1.
  EXPECT_EQ(dir.Read("failed.txt"), "");
  EXPECT_THAT(run.err, HasSubstr("Velquint: 0 gesendet, 0 fehlgeschlagen, 3 möglicherweise zugestellt"));
  EXPECT_THAT(Log(), HasSubstr("möglicherweise zugestellt und wird deshalb nicht noch einmal gesendet"));
}

// The three counts of the summary line: sent, failed, possibly delivered.
std::array<int, 3> SummaryCounts(const std::string& err) {
  // A count that cannot be read stays at -1, which no real summary contains. Reading starts at the
  // first "Velquint: " in the text, so the function suits silent runs, where no message box stands
  // in front of the summary.
  std::array<int, 3> counts{-1, -1, -1};
  const size_t at = err.find("Velquint: ");
  if (at != std::string::npos)
    std::sscanf(err.c_str() + at, "Velquint: %d gesendet, %d fehlgeschlagen, %d möglicherweise zugestellt", &counts[0],
                &counts[1], &counts[2]);
  return counts;
}

// Counts line ends, so an unfinished last line would not count. Addresses in the failed list end
// with CRLF and give one each.
size_t LineCount(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

struct AccountingCase {
  const char* name;
  ServerScript script;
  const char* settings;
  int exitCode;
  // The number of mails the server must have stored, which is also the expected first count of the
  // summary.
  size_t messages;
};

// However a connection ends or the replies go out of step, every recipient is sent, listed
// as failed or counted as possibly delivered, and the summary says which.
TEST_F(BulkSend, EveryRecipientIsAccountedForWhateverTheServerDoes) {
  // The mail has its 250 before the connection goes away, so it counts as sent, and the next mail
  // has to notice the dead connection and open another. Since the rule fires on the first DATA of
  // a connection, each one carries a single mail.
  const ServerScript hangupAfterMail =
      Pipelining().On("DATA", 1, ServerScript().Send("354 go ahead").ReceiveData().Send("250 2.0.0 OK").Hangup());
  // At 100 mails per minute the slots are 600 ms apart. The hangup comes 300 ms after the reply
  // and so falls into the wait, while the client is sending nothing.
  const ServerScript idleHangup = Pipelining().On("DATA", 1,
                                                  ServerScript()
                                                      .Send("354 go ahead")
                                                      .ReceiveData()
                                                      .Send("250 2.0.0 OK")
                                                      .Stall(std::chrono::milliseconds(300))
                                                      .Hangup());
  // One MAIL gets three replies. A client that simply read on would take the two surplus ones as
  // the answers to RCPT and DATA, and could report a success that belongs to another command.
  const ServerScript extraReplies = Pipelining().On("MAIL", ServerScript().Send("250 OK\r\n250 extra\r\n250 extra"));
  const AccountingCase cases[] = {
      {"FIN without close_notify after the mail", hangupAfterMail, "MailsPerConnection=0\n", 0, 3},
      {"FIN without close_notify, pipelining", hangupAfterMail, "MailsPerConnection=0\nPipelining=1\n", 0, 3},
      {"FIN without close_notify during the rate wait", idleHangup, "MailsPerConnection=0\nMailsPerMinute=100\n", 0, 3},
      {"two extra replies to MAIL", extraReplies, "MailsPerConnection=0\n", 1, 0},
      {"two extra replies to MAIL, pipelining", extraReplies, "MailsPerConnection=0\nPipelining=1\n", 1, 0},
  };
  for (const AccountingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A list or log left by the case before would spoil the line count and the check for a missing
    // success entry.
    std::filesystem::remove(dir.File("failed.txt"));
    std::filesystem::remove(dir.File("velquint/Logfile.log"));
    ScriptedServer server(c.script);
    TRunResult run = Send(server, c.settings, {"/FAILEDLIST:" + dir.File("failed.txt")});
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(server.Messages().size(), c.messages);
    const std::array<int, 3> counts = SummaryCounts(run.err);
    EXPECT_EQ(counts[0], static_cast<int>(c.messages)) << run.err;
    // Stored, listed and possibly delivered must add up to the three recipients. A lost recipient
    // makes the sum smaller, and one counted twice makes it larger.
    EXPECT_EQ(server.Messages().size() + LineCount(dir.Read("failed.txt")) + static_cast<size_t>(counts[2]), 3u)
        << run.err;
    // If nothing was stored, the log must not claim a success either, whatever replies the client
    // received.
    if (c.messages == 0) EXPECT_THAT(Log(), Not(HasSubstr("SMTP.Sendmail : OK")));
  }
}

#ifndef _WIN32  // ends the run with SIGTERM; left out on Windows (cmake/WindowsTests.cmake)
TEST_F(BulkSend, AnEndingSignalFinishesTheRunWithItsReport) {
  ScriptedServer server(Pipelining());
  const std::string failed = dir.File("failed.txt");
  // Twenty mails per minance leave three seconds between the first and the second mail, and the
  // signal is meant to arrive in that gap.
  TRunResult run =
      Send(server, "MailsPerConnection=0\nMailsPerMinute=20\n", {"/FAILEDLIST:" + failed}, {}, [&server](int pid) {
        // The first mail is in; the run now waits three seconds for the next.
        for (int i = 0; i < 600 && server.Messages().empty(); ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::kill(pid, SIGTERM);
      });
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(server.Messages().size(), 1u);
  // The list names b, whose slot was being waited for, and c, who was never started.
  EXPECT_EQ(dir.Read("failed.txt"), "b@example.org\r\nc@example.org\r\n");
  EXPECT_THAT(run.err, HasSubstr("Velquint: 1 gesendet, 2 fehlgeschlagen, 0 möglicherweise zugestellt"));
  // The closing entry shows that the program left its sending routine in the regular way after the
  // signal.
  EXPECT_THAT(Log(), HasSubstr("Ende DoSending"));
}
#endif

TEST_F(BulkSend, TheFailedListTakesAnyPath) {
  ScriptedServer server(Pipelining().On("RCPT", 1, ServerScript().Send("550 5.1.1 No such user")));
  // Older keys inside the path ("/log/", "/t:") belong to the path.
  std::filesystem::create_directories(dir.File("var/log/t:x"));
  const std::string failed = dir.File("var/log/t:x/failed.txt");
  // A single refused recipient guarantees an entry, so the content proves that the file was
  // written at exactly this path.
  TRunResult run = Send(server, "", {"/FAILEDLIST:" + failed}, "a@example.org\n");
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(dir.Read("var/log/t:x/failed.txt"), "a@example.org\r\n");

  // A list that cannot be written stops the run before anything is sent.
  ScriptedServer untouched(Pipelining());
  // The parent folder does not exist, so the file cannot be opened. Finding this out after sending
  // would leave failures with nowhere to be recorded.
  run = Send(untouched, "", {"/FAILEDLIST:" + dir.File("no/such/folder/failed.txt")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.err, HasSubstr("no/such/folder/failed.txt"));
  EXPECT_EQ(untouched.SessionCount(), 0u);
}

TEST_F(BulkSend, AMailAboveTheAnnouncedSizeFailsBeforeData) {
  ScriptedServer server(ServerScript::Happy().ExtensionsAfterTls({"AUTH PLAIN LOGIN", "SIZE 100"}));
  // MailsPerConnection=0 is enough to switch on the delivery rules and with them the size check.
  // Without any delivery setting a mail of this size is still sent, as the case "above the
  // announced SIZE" further down shows.
  TRunResult run = Send(server, "MailsPerConnection=0\n", {}, "a@example.org\n");
  EXPECT_EQ(run.exitCode, 1);
  ASSERT_TRUE(server.WaitForSessions(1));
  EXPECT_THAT(Commands(server), Not(Contains("DATA")));
  // std::regex: GoogleTest's own expressions on Windows know no classes.
  EXPECT_TRUE(std::regex_search(
      Log(),
      std::regex(
          "SMTP\\.Sendmail : Error:Die Nachricht ist [0-9]+ Bytes groß, der Server nimmt höchstens 100 Bytes an")))
      << Log();
}

TEST_F(BulkSend, WithoutTheNewSettingsTheDialogueIsUnchanged) {
  ScriptedServer server(Pipelining());
  TRunResult run = Send(server, "");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_TRUE(server.WaitForSessions(3));
  // By default each mail has a connection of its own, so three recipients give three.
  EXPECT_EQ(server.SessionCount(), 3u);
  // In a silent run without delivery settings stderr stays completely empty; even the summary line
  // is absent.
  EXPECT_EQ(run.err, "");
  EXPECT_THAT(Log(), Not(HasSubstr("SMTP.Reuse")));
}

struct DefaultRunCase {
  const char* name;
  ServerScript script;
  // The content of a copy list; when empty, the run gets no /C parameter.
  std::string cc;
  bool stopDuringFirstMail;
  int exitCode;
  size_t messages;
  const char* err;       // the boxes, in full
  const char* logError;  // the text after "SMTP.Sendmail : Error:", empty: none
  std::vector<std::string> commands;
};

#ifndef _WIN32  // ends the run with SIGTERM; left out on Windows (cmake/WindowsTests.cmake)
// Without delivery settings a per-recipient run keeps the rules of a single mail: the
// server's text alone as the error, a refused copy fails the mail, no size check of its
// own, and a stop signal ends the run without a word about the recipients never tried.
TEST_F(BulkSend, WithoutTheNewSettingsRefusalsAndStopsReadAsTheyAlwaysDid) {
  // The boxes show the server's words alone: the reply code 550 and the status 5.1.1 are stripped
  // from "550 5.1.1 No such user".
  const char* refusedBoxes =
      "Velquint: Folgender Fehler ist aufgetreten:\nNo such user\n\nVelquint: Die Email konnte NICHT versendet "
      "werden.\n";
  const std::vector<std::string> refusedDialogue = {"EHLO", "EHLO", "MAIL", "RCPT TO:<a@example.org>", "RSET", "QUIT"};
  // In the second case the second RCPT is the copy, and its refusal drops the mail although the
  // main recipient was accepted. The two-line refusal keeps its line break in the box, while the
  // log shows two blanks in its place. The mail above the announced size is sent all the same. In
  // the last case the server holds its reply for four seconds; the mail in flight is finished, b
  // and c are not begun, and the exit code is 1 with nothing on stderr.
  const DefaultRunCase cases[] = {
      {"refused To", Pipelining().On("RCPT", 1, ServerScript().Send("550 5.1.1 No such user")), "", false, 1, 0,
       refusedBoxes, "No such user", refusedDialogue},
      {"refused CC",
       Pipelining().On("RCPT", 2, ServerScript().Send("550 5.1.1 No such user")),
       "cc@example.org\n",
       false,
       1,
       0,
       refusedBoxes,
       "No such user",
       {"EHLO", "EHLO", "MAIL", "RCPT TO:<a@example.org>", "RCPT TO:<cc@example.org>", "RSET", "QUIT"}},
      {"refusal of two lines",
       Pipelining().On("DATA", ServerScript().Send("554-5.5.1 No valid\r\n554 5.5.1 recipients")),
       "",
       false,
       1,
       0,
       "Velquint: Folgender Fehler ist aufgetreten:\nNo valid\nrecipients\n\nVelquint: Die Email konnte NICHT "
       "versendet werden.\n",
       "No valid  recipients",
       {"EHLO", "EHLO", "MAIL", "RCPT TO:<a@example.org>", "DATA", "RSET", "QUIT"}},
      {"above the announced SIZE",
       ServerScript::Happy().ExtensionsAfterTls({"AUTH PLAIN LOGIN", "SIZE 100"}),
       "",
       false,
       0,
       1,
       "",
       "",
       {"EHLO", "EHLO", "MAIL", "RCPT TO:<a@example.org>", "DATA", "QUIT"}},
      {"stop signal during the first mail",
       Pipelining().On("DATA", 1,
                       ServerScript().Send("354 go ahead").ReceiveData().Stall(std::chrono::seconds(4)).Send("250 OK")),
       "",
       true,
       1,
       1,
       "",
       "",
       {"EHLO", "EHLO", "MAIL", "RCPT TO:<a@example.org>", "DATA", "QUIT"}},
  };
  // The expected texts contain the boxes in full, so the runs must not get /SILENT.
  silent = false;
  for (const DefaultRunCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The checks for absent log entries would otherwise trip over lines of an earlier case.
    std::filesystem::remove(dir.File("velquint/Logfile.log"));
    ScriptedServer server(c.script);
    std::vector<std::string> extra;
    if (!c.cc.empty()) extra.push_back("/C:" + dir.Write("cc.txt", c.cc));
    std::function<void(int)> stop;
    if (c.stopDuringFirstMail) {
      stop = [&server](int pid) {
        // The first body is in; the server holds back its reply.
        for (int i = 0; i < 600 && server.Messages().empty(); ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::kill(pid, SIGTERM);
      };
    }
    // Only the stop case needs recipients that are never reached. With one recipient the other
    // cases have a dialogue of a single connection.
    const std::string to = c.stopDuringFirstMail ? "a@example.org\nb@example.org\nc@example.org\n" : "a@example.org\n";
    // The read timeout is well above the four-second stall, so the reply and not a timeout ends
    // the first mail. An empty stop function means that nothing is done while the program runs.
    TRunResult run = Send(server, "ReadTimeOut=20000\n", extra, to, stop);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(server.Messages().size(), c.messages);
    EXPECT_EQ(Commands(server), c.commands);
    const std::string log = Log();
    // Tests the first character: an empty text means that no error entry may appear at all.
    if (*c.logError) {
      EXPECT_THAT(log, HasSubstr(std::string("    SMTP.Sendmail : Error:") + c.logError + "  \n")) << log;
    } else {
      EXPECT_THAT(log, Not(HasSubstr("SMTP.Sendmail : Error:")));
    }
    // Entries for a single refused recipient belong to runs with delivery settings; here the
    // refusal is reported as an error of the whole mail.
    EXPECT_THAT(log, Not(HasSubstr("SMTP.Recipient")));
    EXPECT_THAT(log, Not(HasSubstr("OneMailPerReceipt: b@example.org")));
    if (c.stopDuringFirstMail) {
      // The mail to a has its own end entry before the abort is logged, so the signal did not cut
      // it off.
      EXPECT_THAT(log, HasSubstr(" DoSending (Ende OneMailPerReceipt: a@example.org)\n"));
      EXPECT_THAT(log, HasSubstr(" DoSending (Abbruch durch SIGTERM: die übrigen Empfänger wurden nicht erreicht)"));
    }
  }
}
#endif

TEST_F(BulkSend, KeysOfTheNewParametersInsideOtherLinesChangeNothing) {
  ScriptedServer server(Pipelining());
  // A subject that names the new parameters is still only a subject.
  TRunResult run = Send(server, "", {"/S:/PIPELINING /MAILSPERCONNECTION:0 /FAILEDLIST:x"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_TRUE(server.WaitForSessions(3));
  // Had /MAILSPERCONNECTION:0 been read out of the subject, the three mails would have shared one
  // connection.
  EXPECT_EQ(server.SessionCount(), 3u);
  // The scratch directory is also the working directory, so a relative list named x would have
  // appeared here.
  EXPECT_FALSE(std::filesystem::exists(dir.File("x")));
}

TEST(RateLimiter, SpreadsTheMailsEvenlyAndNeverBursts) {
  using namespace std::chrono;
  TRateLimiter limiter(30);  // one mail every two seconds
  // Times are passed in as arguments, so the test works from a fixed point and does not wait.
  const TRateLimiter::Clock::time_point start{};
  EXPECT_EQ(limiter.Reserve(start), start);
  EXPECT_EQ(limiter.Reserve(start), start + seconds(2));
  // A request at second 1 still gets second 4, because slots follow the last reserved one (0, 2,
  // 4) and not the time of asking.
  EXPECT_EQ(limiter.Reserve(start + seconds(1)), start + seconds(4));
  // After a long gap the next slot counts from then, not from the missed ones.
  EXPECT_EQ(limiter.Reserve(start + seconds(60)), start + seconds(60));
  // The slot at second 60 becomes the new base, so the next is 62. The slots that went unused
  // during the gap are not made up for with a burst.
  EXPECT_EQ(limiter.Reserve(start + seconds(60)), start + seconds(62));
  // A rate of 0 means no limit: two requests at the same moment both get that moment.
  TRateLimiter unlimited(0);
  EXPECT_EQ(unlimited.Reserve(start), start);
  EXPECT_EQ(unlimited.Reserve(start), start);
}

TEST(RetryPolicy, RetriesOnlyWhatCannotHaveArrived) {
  // Allows two retries with a base pause of five seconds. The second argument of MayRetry is the
  // number of attempts already made, so 1 and 2 leave room for another and 3 does not.
  TRetryPolicy policy(2, 5);
  EXPECT_TRUE(policy.MayRetry(TVqMailResult::TemporaryFailure, 1));
  EXPECT_TRUE(policy.MayRetry(TVqMailResult::LostBeforeEnd, 2));
  EXPECT_FALSE(policy.MayRetry(TVqMailResult::TemporaryFailure, 3));
  // After the end of the data the mail may have arrived, so one attempt is already final. Refused
  // and TooLarge are final too, because the same mail would meet the same answer.
  EXPECT_FALSE(policy.MayRetry(TVqMailResult::LostAfterEnd, 1));
  EXPECT_FALSE(policy.MayRetry(TVqMailResult::Refused, 1));
  EXPECT_FALSE(policy.MayRetry(TVqMailResult::TooLarge, 1));
  EXPECT_EQ(policy.PauseAfter(1), std::chrono::seconds(5));
  // The pause doubles: 5 seconds after the first attempt, 10 after the second, 20 after the third.
  EXPECT_EQ(policy.PauseAfter(3), std::chrono::seconds(20));
  // Doubling a 60-second pause 39 times would give an absurd wait, so the pause is held at 3600
  // seconds, one hour.
  EXPECT_EQ(TRetryPolicy(50, 60).PauseAfter(40), std::chrono::seconds(3600));
}

}  // namespace

namespace {

TEST_F(BulkSend, ACommaInsideAQuotedNameDoesNotSplitTheRecipient) {
  ScriptedServer server(Pipelining());
  // The list mixes both separators, a semicolon and a line end. The comma lies inside quotes and
  // belongs to the name, so two recipients result and not three.
  TRunResult run = Send(server, "", {}, "\"Doe, John\" <j@example.org>;b@example.org\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_TRUE(server.WaitForSessions(2));
  std::vector<std::string> rcpts;
  for (const std::string& command : Commands(server))
    if (command.rfind("RCPT", 0) == 0) rcpts.push_back(command);
  EXPECT_THAT(rcpts, ::testing::ElementsAre("RCPT TO:<j@example.org>", "RCPT TO:<b@example.org>"));
}

}  // namespace

namespace {

// The RCPT addresses of every connection, in the order each connection sent them.
std::vector<std::string> RcptAddresses(const ScriptedServer& server) {
  // The prefix "RCPT TO:<" is nine characters long, so the address runs from position 9 up to the
  // closing bracket. Refused addresses are included, and one tried twice appears twice.
  std::vector<std::string> addresses;
  for (size_t session = 0; session < server.SessionCount(); ++session)
    for (const std::string& line : server.Transcript(session))
      if (line.rfind("RCPT TO:<", 0) == 0) addresses.push_back(line.substr(9, line.find('>') - 9));
  return addresses;
}

// Used where connections run in parallel and the order is open. Duplicates are kept, so equal
// lists mean equally many entries for an address.
std::vector<std::string> Sorted(std::vector<std::string> list) {
  std::sort(list.begin(), list.end());
  return list;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // getline removes only the line feed; the carriage return of a CRLF file has to go separately,
    // or the address would not equal its plain form.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// A list with a bad line after good ones is checked whole before anything is sent.
TEST_F(BulkSend, AListWithABadLineInTheMiddleStopsBeforeTheFirstMail) {
  // The reason for stopping is shown in a box, which a silent run would suppress.
  silent = false;
  for (const char* parallel : {"/PARALLEL:1", "/PARALLEL:3"}) {
    SCOPED_TRACE(parallel);
    ScriptedServer server(Pipelining(), std::chrono::seconds(10), true);
    TRunResult run = Send(server, "MailsPerConnection=0\n", {parallel},
                          "a@example.org\nb@example.org\n\n\"Open <c@example.org>\nd@example.org\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, HasSubstr("Die angegebene Datei mit den Adressaten (MAILTO:) \"" + dir.File("to.txt") +
                                   "\" konnte nicht ausgewertet werden."));
    EXPECT_THAT(run.err, HasSubstr("Zeile 4 ergibt keine verwendbare Adresse"));
    // Two good addresses stand before the bad line, yet no connection was opened, so the list was
    // checked to its end first.
    EXPECT_EQ(server.SessionCount(), 0u);
  }
}

// A long list, read as the run goes, over one and over three connections at once.
TEST_F(BulkSend, EveryRecipientOfALongListGetsExactlyOneMail) {
  std::string list;
  std::vector<std::string> expected;
  // Two addresses are added per pass and i grows by two, so i equals the size of the list before
  // the pass, and expected[i] and expected[i + 1] are the pair just added.
  for (int i = 0; i < 200; i += 2) {
    expected.push_back("r" + std::to_string(i) + "@example.org");
    expected.push_back("r" + std::to_string(i + 1) + "@example.org");
    // Every fifth pair shares a line with a semicolon, ends in CRLF and is followed by a blank
    // line; the others stand one to a line with a plain line feed. The reader thus meets both
    // separators, both line ends and empty lines.
    list +=
        i % 10 == 0 ? expected[i] + "; " + expected[i + 1] + "\r\n\r\n" : expected[i] + "\n" + expected[i + 1] + "\n";
  }
  // One connection, then three from the INI file.
  for (const char* parallel : {"", "MailsInParallel=3\n"}) {
    SCOPED_TRACE(parallel);
    // Removed before both runs, so the log examined after the loop holds only the run with three
    // connections.
    std::filesystem::remove(dir.File("velquint/Logfile.log"));
    ScriptedServer server(Pipelining().DiscardData(), std::chrono::seconds(10), true);
    TRunResult run = Send(server, std::string("MailsPerConnection=0\nPipelining=1\n") + parallel, {}, list);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Sorted(RcptAddresses(server)), Sorted(expected));
    // This script drops the bodies instead of storing them, so the mails are counted through
    // DiscardedMessages.
    EXPECT_EQ(server.DiscardedMessages(), expected.size());
    EXPECT_THAT(run.err, HasSubstr("Velquint: 200 gesendet, 0 fehlgeschlagen, 0 möglicherweise zugestellt"));
    EXPECT_THAT(server.Problems(), ::testing::IsEmpty());
  }
  // Every line of a connection names it at its start, and lines never run into each other.
  const std::string log = Log();
  for (const char* name : {"[1] ", "[2] ", "[3] "})
    EXPECT_THAT(log, HasSubstr(std::string(name) + " DoSending (Start"));
  for (const std::string& line : LinesOf(log)) {
    const size_t text = line.find(" : ") + 3;  // after the time
    for (const char* name : {"[1] ", "[2] ", "[3] "}) {
      const size_t at = line.find(name);
      // A connection name may stand only directly after the time and only once. A name further
      // along would mean that the text of two connections had run together in one line.
      EXPECT_TRUE(at == std::string::npos || (at == text && line.find(name, at + 1) == std::string::npos)) << line;
    }
  }
}

// Three connections, each refusing its second recipient and breaking at its third mail: every
// address is sent once or listed as failed, and the summary counts each once.
TEST_F(BulkSend, ThreeConnectionsAccountForEveryRecipientAsOneDoes) {
  std::string list;
  std::vector<std::string> all;
  for (int i = 0; i < 30; ++i) {
    all.push_back("p" + std::to_string(i) + "@example.org");
    list += all.back() + "\n";
  }
  // On a connection the first mail goes through, the second is refused at RCPT, and the third
  // loses the connection at MAIL and moves to a new one, where the pattern starts again.
  ScriptedServer server(
      Pipelining().On("RCPT", 2, ServerScript().Send("550 5.1.1 No such user")).On("MAIL", 3, ServerScript().Close()),
      std::chrono::seconds(10), true);
  TRunResult run = Send(server, "MailsPerConnection=0\nPipelining=1\n",
                        {"/PARALLEL:3", "/FAILEDLIST:" + dir.File("failed.txt")}, list);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  std::vector<std::string> refused;
  for (size_t session = 0; session < server.SessionCount(); ++session) {
    // Which addresses are refused depends on how the connections share the list, so the expected
    // failures are read from the transcripts: the second RCPT of each session. The counter
    // therefore restarts with each session.
    int rcpt = 0;
    for (const std::string& line : server.Transcript(session))
      if (line.rfind("RCPT TO:<", 0) == 0 && ++rcpt == 2) refused.push_back(line.substr(9, line.find('>') - 9));
  }
  // Without this, an empty failed list would match an empty expectation and the test would prove
  // nothing.
  ASSERT_FALSE(refused.empty());
  EXPECT_EQ(Sorted(LinesOf(dir.Read("failed.txt"))), Sorted(refused));
  EXPECT_EQ(Sorted(RcptAddresses(server)), Sorted(all));  // each once: a broken MAIL sent no RCPT
  EXPECT_THAT(run.err, HasSubstr("Velquint: " + std::to_string(all.size() - refused.size()) + " gesendet, " +
                                 std::to_string(refused.size()) + " fehlgeschlagen, 0 möglicherweise zugestellt"));
  EXPECT_THAT(Log(), HasSubstr("SMTP.Reuse : Verbindung verloren"));
}

#ifndef _WIN32  // ends the run with SIGTERM; left out on Windows (cmake/WindowsTests.cmake)
// A signal stops all connections after their mail in flight; who was not reached is listed.
TEST_F(BulkSend, AnEndingSignalStopsEveryConnection) {
  ScriptedServer server(Pipelining(), std::chrono::seconds(10), true);
  std::string list;
  for (int i = 0; i < 9; ++i) list += "s" + std::to_string(i) + "@example.org\n";
  // One rate limit covers the whole run and not each connection: mails start three seconds apart
  // in total, so nine would need 24 seconds.
  TRunResult run = Send(server, "MailsPerConnection=0\nMailsPerMinute=20\n",
                        {"/PARALLEL:3", "/FAILEDLIST:" + dir.File("failed.txt")}, list, [&server](int pid) {
                          // The first mail is in; the one limit of the run now holds the others back.
                          for (int i = 0; i < 600 && server.Messages().empty(); ++i)
                            std::this_thread::sleep_for(std::chrono::milliseconds(50));
                          ::kill(pid, SIGTERM);
                        });
  EXPECT_EQ(run.exitCode, 1) << run.err;
  const std::array<int, 3> counts = SummaryCounts(run.err);
  EXPECT_EQ(counts[0], static_cast<int>(server.Messages().size())) << run.err;
  // Sent and failed alone must make up all nine, which leaves none as possibly delivered: a mail
  // in flight is finished before its connection stops.
  EXPECT_EQ(counts[0] + counts[1], 9) << run.err;
  EXPECT_LT(counts[0], 9) << run.err;
  std::vector<std::string> reached = RcptAddresses(server);
  std::vector<std::string> failed = LinesOf(dir.Read("failed.txt"));
  EXPECT_EQ(failed.size(), static_cast<size_t>(counts[1]));
  reached.insert(reached.end(), failed.begin(), failed.end());
  // A recipient that got a RCPT must not also be listed as failed. Each address has to turn up in
  // exactly one of the two sources.
  EXPECT_EQ(Sorted(reached), Sorted(LinesOf(list)));
  EXPECT_THAT(Log(), HasSubstr("Ende DoSending"));
}
#endif

}  // namespace
