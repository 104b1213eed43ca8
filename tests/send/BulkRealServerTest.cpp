// Per-recipient runs against the real STARTTLS server (aiosmtpd) with the limits that
// providers set: PIPELINING, a refused address, a number of mails per connection, SIZE.
// The rate limit runs in-process on a clock that moves only when the run waits, so its
// test counts the waits instead of timing them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

#include "accounts/StoredPassword.h"
#include "send/BulkSend.h"
#include "send/TransportSetup.h"
#include "tests/support/RunVelquint.h"
#include "tests/support/SmtpTestServer.h"
#include "tests/support/TestPki.h"
#include "tests/support/TestServerAccount.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Runs per-recipient sends against a local SMTP server and compares both ends: what the server
// stored and how many connections it saw, against the exit code, the summary on stderr, the log
// and the list of failed addresses. Send writes settings, recipients and text into a scratch
// directory, starts the program there and returns when it is done; Delivered and Log then read the
// results. The tests wait for the expected number of mails before they look at the server's list.
// The rate limit test instead calls RunBulkSend in its own process, with StillClock in place of
// real time.
const std::string kFiveRecipients = "a@example.org\nb@example.org\nc@example.org\nd@example.org\ne@example.org\n";
// With 0 the client sets no limit of its own on mails per connection, so a reconnect in these
// tests comes from the server's side.
constexpr const char* kReuseAndPipelining = "MailsPerConnection=0\nPipelining=1\n";

// A server that announces PIPELINING, with one of its limits set by the caller.
SmtpTestServerOptions Pipelining(const std::function<void(SmtpTestServerOptions&)>& limit = {}) {
  SmtpTestServerOptions options;
  options.pipelining = true;
  // The default argument is an empty function, and calling that would throw
  // std::bad_function_call.
  if (limit) limit(options);
  return options;
}

class BulkRealServer : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so the setting is in place before a child
  // process starts.
  static void SetUpTestSuite() { TestPki::Get().TrustInEnvironment(); }

  // The settings text goes unchanged between two section headers, so it must be empty or end with
  // a newline; otherwise [ACCOUNT-Test] would be glued to its last line. The callback whileRunning
  // receives the process id and lets a test act on the running program.
  TRunResult Send(const SmtpTestServer& server, const std::string& settings, const std::string& to,
                  const std::string& text = "Hallo\n", const std::vector<std::string>& extra = {},
                  std::function<void(int pid)> whileRunning = {}) {
    // An ofstream does not create missing folders, so this has to come before the INI file is
    // written.
    std::filesystem::create_directories(dir.File("velquint"));
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on disk before the program starts.
    std::ofstream(dir.File("velquint/Velquint.ini"))
        << "[SETTINGS]\n"
        << settings << "[ACCOUNT-Test]\nSMTPServer=localhost\nSMTPPort=" << server.Port()
        << "\nSMTPEncryption=2\nSMTPAuthentification=satDefault\nUsername=" << SmtpTestServerOptions::kUser
        << "\nPassword=" << PasswordToIni(SmtpTestServerOptions::kPassword)
        << "\nSenderRealname=Jörg\nSenderEmail=joerg@example.org\n";
    dir.Write("to.txt", to);
    dir.Write("mail.txt", text);
    // /LOG produces the file that Log reads, and /SILENT keeps message boxes out of stderr, which
    // leaves the summary line there for the tests.
    std::vector<std::string> arguments = {
        "/A:Test", "/S:Rundbrief", "/M:" + dir.File("mail.txt"), "/T:" + dir.File("to.txt"), "/ONEMAILPERRECEIPT",
        "/LOG",    "/SILENT"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return RunVelquint({.arguments = arguments,
                        .workingDirectory = dir.Path(),
                        .environment = {{"XDG_CONFIG_HOME", dir.Path()}},
                        .timeoutMs = 60000,
                        .whileRunning = std::move(whileRunning)});
  }

  // The envelope recipients of the stored mails, in the order they arrived.
  static std::vector<std::string> Delivered(const SmtpTestServer& server) {
    // Recipients are flattened across mails without removing duplicates, so an address served
    // twice appears twice and breaks the comparison.
    std::vector<std::string> recipients;
    for (const StoredMail& mail : server.Messages())
      recipients.insert(recipients.end(), mail.recipients.begin(), mail.recipients.end());
    return recipients;
  }

  std::string Log() const { return dir.Read("velquint/Logfile.log"); }

  TScratchDir dir;
};

TEST_F(BulkRealServer, ReuseAndPipeliningDeliverEveryMailOverOneConnection) {
  SmtpTestServer server(Pipelining());
  TRunResult run = Send(server, kReuseAndPipelining, kFiveRecipients);
  ASSERT_EQ(run.exitCode, 0) << run.err << Log();
  ASSERT_TRUE(server.WaitForMessages(5));
  EXPECT_THAT(Delivered(server),
              ElementsAre("a@example.org", "b@example.org", "c@example.org", "d@example.org", "e@example.org"));
  EXPECT_EQ(server.Connections(), 1);
  // The address is the last of the five, so this line shows that commands were still grouped for
  // the final mail on the reused connection.
  EXPECT_THAT(Log(), HasSubstr("    SMTP.Pipelining : RCPT TO:<e@example.org> : 250"));
  EXPECT_THAT(run.err, HasSubstr("Velquint: 5 gesendet, 0 fehlgeschlagen, 0 möglicherweise zugestellt"));
}

TEST_F(BulkRealServer, ARefusedRecipientLandsInTheFailedListWhileTheOthersGetTheirMail) {
  // Both passes write the same failed.txt, and nothing removes it in between. The exact comparison
  // below therefore also requires that a run starts its list afresh.
  for (const char* settings : {"MailsPerConnection=0\n", kReuseAndPipelining}) {
    SCOPED_TRACE(settings);
    SmtpTestServer server(Pipelining([](auto& o) { o.refused = {"refused@example.org"}; }));
    TRunResult run = Send(server, settings, "a@example.org\nrefused@example.org\nc@example.org\n", "Hallo\n",
                          {"/FAILEDLIST:" + dir.File("failed.txt")});
    // One refused address is enough for exit code 1, although the other two mails went out.
    EXPECT_EQ(run.exitCode, 1) << run.err;
    ASSERT_TRUE(server.WaitForMessages(2));
    EXPECT_THAT(Delivered(server), ElementsAre("a@example.org", "c@example.org"));
    EXPECT_EQ(server.Connections(), 1);
    EXPECT_EQ(dir.Read("failed.txt"), "refused@example.org\r\n");
    EXPECT_THAT(Log(), HasSubstr("    SMTP.Recipient : Abgelehnt: refused@example.org: 550"));
    EXPECT_THAT(run.err, HasSubstr("Velquint: 2 gesendet, 1 fehlgeschlagen, 0 möglicherweise zugestellt"));
  }
}

TEST_F(BulkRealServer, TheServersLimitOfMailsPerConnectionMakesTheClientConnectAgain) {
  for (const char* settings : {"MailsPerConnection=0\n", kReuseAndPipelining}) {
    SCOPED_TRACE(settings);
    SmtpTestServer server(Pipelining([](auto& o) { o.mailsPerConnection = 2; }));
    TRunResult run = Send(server, settings, kFiveRecipients);
    EXPECT_EQ(run.exitCode, 0) << run.err << Log();
    ASSERT_TRUE(server.WaitForMessages(5));
    EXPECT_THAT(Delivered(server),
                ElementsAre("a@example.org", "b@example.org", "c@example.org", "d@example.org", "e@example.org"));
    // Five mails at two per connection split into 2 + 2 + 1, hence three connections.
    EXPECT_EQ(server.Connections(), 3);
  }
}

TEST_F(BulkRealServer, AMessageAboveTheAnnouncedSizeIsRefusedBeforeData) {
  SmtpTestServer server(Pipelining([](auto& o) { o.sizeLimit = 2000; }));
  // The body alone exceeds the limit of 2000, so the result does not depend on how many bytes the
  // headers add.
  const std::string text(3000, 'x');
  TRunResult run = Send(server, kReuseAndPipelining, "a@example.org\nb@example.org\n", text + "\n");
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_THAT(server.Messages(), IsEmpty());
  // std::regex: GoogleTest's own expressions on Windows know no classes.
  EXPECT_TRUE(
      std::regex_search(Log(), std::regex("Die Nachricht ist [0-9]+ Bytes groß, der Server nimmt höchstens "
                                          "2000 Bytes an\\. Bitte die Nachricht oder ihre Anhänge verkleinern\\.")))
      << Log();
  // A DATA entry in the log would mean that the client had gone past the size check and begun the
  // transfer.
  EXPECT_THAT(Log(), ::testing::Not(HasSubstr(" : DATA : ")));
  EXPECT_THAT(run.err, HasSubstr("Velquint: 0 gesendet, 2 fehlgeschlagen"));
}

// Parallel connections deliver in no fixed order, so lists are compared sorted. Duplicates stay
// in, and a mail delivered twice still makes the comparison fail.
std::vector<std::string> Sorted(std::vector<std::string> list) {
  std::sort(list.begin(), list.end());
  return list;
}

// Numbered(3) gives n0, n1 and n2 at example.org; counting starts at zero, so n7 is the eighth
// address.
std::vector<std::string> Numbered(int count) {
  std::vector<std::string> addresses;
  for (int i = 0; i < count; ++i) addresses.push_back("n" + std::to_string(i) + "@example.org");
  return addresses;
}

std::string ListOf(const std::vector<std::string>& addresses) {
  std::string list;
  for (const std::string& address : addresses) list += address + "\n";
  return list;
}

// Three connections against a server that ends each after two mails and refuses one address:
// every other address gets exactly one mail, the refused one is listed, the summary counts both.
TEST_F(BulkRealServer, ThreeConnectionsDeliverEveryMailOnceAndListTheRefused) {
  SmtpTestServer server(Pipelining([](auto& o) {
    o.mailsPerConnection = 2;
    o.refused = {"n7@example.org"};
  }));
  const std::vector<std::string> all = Numbered(15);
  TRunResult run = Send(server, kReuseAndPipelining, ListOf(all), "Hallo\n",
                        {"/PARALLEL:3", "/FAILEDLIST:" + dir.File("failed.txt")});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  ASSERT_TRUE(server.WaitForMessages(14));
  std::vector<std::string> expected = all;
  std::erase(expected, "n7@example.org");
  EXPECT_EQ(Sorted(Delivered(server)), Sorted(expected));
  // Fourteen delivered mails at two per connection need at least 14 / 2 = 7 connections. How three
  // connections share the list depends on timing, so no exact number is asserted.
  EXPECT_GE(server.Connections(), 7);  // at most two delivered mails each (the refused one delivers none)
  EXPECT_EQ(dir.Read("failed.txt"), "n7@example.org\r\n");
  EXPECT_THAT(run.err, HasSubstr("Velquint: 14 gesendet, 1 fehlgeschlagen, 0 möglicherweise zugestellt"));
}

#ifndef _WIN32  // ends the run with SIGTERM; on Windows left out (cmake/WindowsTests.cmake)
// SIGTERM stops all three connections; who did not get the mail is listed, nobody twice.
TEST_F(BulkRealServer, AnEndingSignalStopsAllThreeConnections) {
  SmtpTestServer server(Pipelining());
  const std::vector<std::string> all = Numbered(9);
  // Twenty mails per minute means one every three seconds. Nine mails would take 8 * 3 = 24
  // seconds, which leaves time for a signal after the first one.
  TRunResult run = Send(server, "MailsPerConnection=0\nMailsPerMinute=20\n", ListOf(all), "Hallo\n",
                        {"/PARALLEL:3", "/FAILEDLIST:" + dir.File("failed.txt")}, [&server](int pid) {
                          // Polls for at most 600 * 50 ms = 30 seconds, half of the run's own
                          // timeout of 60 seconds.
                          for (int i = 0; i < 600 && server.Messages().empty(); ++i)
                            std::this_thread::sleep_for(std::chrono::milliseconds(50));
                          ::kill(pid, SIGTERM);
                        });
  EXPECT_EQ(run.exitCode, 1) << run.err;
  std::vector<std::string> accounted = Delivered(server);
  // Taken before the failed addresses are appended below, because the summary check needs the
  // delivered count alone.
  const size_t sent = accounted.size();
  EXPECT_LT(sent, all.size());
  std::istringstream failed(dir.Read("failed.txt"));
  // Cuts the carriage return that ends a listed address. If a line had none, find would return
  // npos and substr would keep the whole line.
  for (std::string line; std::getline(failed, line);) accounted.push_back(line.substr(0, line.find('\r')));
  // Equality of the sorted lists proves two things at once: nobody is missing, and nobody is both
  // delivered and listed as failed.
  EXPECT_EQ(Sorted(accounted), Sorted(all));
  EXPECT_THAT(run.err, HasSubstr("Velquint: " + std::to_string(sent) + " gesendet, " +
                                 std::to_string(all.size() - sent) + " fehlgeschlagen"));
}
#endif

// A clock that stands still while mails are sent and moves only when the run waits.
class StillClock : public TDeliveryWaiter {
 public:
  Clock::time_point Now() override { return now_; }
  // Records the requested wait before moving the clock; in the other order the recorded value
  // would be zero. A time already past does not turn the clock back, and the true result lets the
  // run go on at once.
  bool WaitUntil(Clock::time_point when) override {
    waits.push_back(when - now_);
    now_ = std::max(now_, when);
    return true;
  }
  void Cancel() override {}
  bool Cancelled() const override { return false; }

  std::vector<Clock::duration> waits;

 private:
  // The starting point does not matter, since the test looks only at differences.
  Clock::time_point now_ = Clock::now();
};

// At 30 mails per minute the slots lie 60 / 30 = 2 seconds apart. Sending takes no time on this
// clock, so mails two to four wait the full two seconds and the first does not wait.
TEST(BulkRateLimit, EveryMailAfterTheFirstWaitsForItsSlot) {
  TestPki::Get().TrustInEnvironment();
  SmtpTestServer server(Pipelining());
  TVqSMTP smtp;
  TVqMessage message;
  message.From().Address = "joerg@example.org";
  message.Subject = "Rundbrief";
  message.Body = {"Hallo"};

  std::vector<std::string> progress, failures;
  TBulkMailSteps steps;
  steps.compose = [&](const std::string* address) {
    // The same message object serves all four mails. Without clearing it, the second mail would
    // also go to the first recipient.
    message.Recipients.Clear();
    message.Recipients.Add().Address = *address;
    return true;
  };
  TLoginHelpers logins;
  steps.configureConnection = [&] { ConfigureForTestServer(smtp, logins, server, 10000); };
  steps.progress = [&](const std::string& text) { progress.push_back(text); };
  steps.reportFailure = [&](const std::string& text) { failures.push_back(text); };
  steps.notSent = [] {};

  TRunContext run;
  TDeliverySettings& settings = run.delivery;
  settings.mailsPerConnection = 0;
  settings.pipelining = true;
  settings.mailsPerMinute = 30;
  StillClock clock;
  TFailedRecipientsReport report;
  TMailRequest request;
  request.mailTo = "a@example.org;b@example.org;c@example.org;d@example.org";
  TRecipientSource recipients(request);
  TRateLimiter limiter(settings.mailsPerMinute);
  TBulkShared shared{recipients, limiter, report};
  EXPECT_TRUE(RunBulkSend(smtp, message, shared, run, steps, clock).allSent);

  EXPECT_THAT(failures, IsEmpty());
  // Three waits for four mails: from 0 to 2, from 2 to 4 and from 4 to 6 seconds.
  EXPECT_THAT(clock.waits, ElementsAre(std::chrono::seconds(2), std::chrono::seconds(2), std::chrono::seconds(2)));
  const std::string wait = "Warte 2,0 s (höchstens 30 Mails pro Minute)";
  EXPECT_THAT(progress, ElementsAre(wait, wait, wait));
  ASSERT_TRUE(server.WaitForMessages(4));
  EXPECT_EQ(server.Connections(), 1);
}

}  // namespace
