// What a batch run reports on stderr and in its log: a hostile server's control bytes
// arrive escaped, and a log that cannot be written stops a run that has sent nothing yet,
// but never decides whether a mail counts as sent once it may be out (the mails go out
// once each, the exit code says so, the log failure is reported on its own).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "tests/hardening/BatchRun.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestPki.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A batch run with the log on and its messages on stderr.
TRunResult RunReporting(TBatchRun& run, bool perRecipient = false, std::function<void(int pid)> whileRunning = {}) {
  std::vector<std::string> arguments = {"/A:Test", "/S:Test", "/M:" + run.dir.File("mail.txt"),
                                        "/T:" + run.dir.File("to.txt"), "/LOG"};
  if (perRecipient) arguments.push_back("/ONEMAILPERRECEIPT");
  return RunVelquint({.arguments = arguments,
                      .workingDirectory = run.dir.Path(),
                      .environment = {{"XDG_CONFIG_HOME", run.dir.Path()}, {"TMPDIR", run.dir.Path()}},
                      .timeoutMs = 60000,
                      .whileRunning = std::move(whileRunning)});
}

TEST(RunReport, ControlBytesOfAServerReplyAreShownEscaped) {
  // The greeting, long before TLS: terminal title, screen clear, and a carriage return to overwrite the line.
  ScriptedServer server(
      ServerScript().SendRaw("554-\x1b]0;owned\x07 refused\r\n554 \x1b[2J\rMail sent OK\r\n").ExpectPrefix(""));
  TBatchRun run({.port = server.Port()});
  TRunResult result = RunReporting(run);
  EXPECT_EQ(result.exitCode, 1);
  const std::string log = run.dir.Read("velquint/Logfile.log");
  for (const std::string& shown : {result.err, log}) {
    EXPECT_THAT(shown, Not(HasSubstr("\x1b"))) << shown;
    EXPECT_THAT(shown, Not(HasSubstr("\x07")));
    EXPECT_THAT(shown, HasSubstr("\\x1B[2J\\x0DMail sent OK")) << shown;
  }
  // Stderr keeps the break between the reply's two lines.
  EXPECT_THAT(result.err, HasSubstr("\\x1B]0;owned\\x07 refused\n\\x1B[2J\\x0DMail sent OK")) << result.err;
}

// A log that fails before the first mail stops the run: nothing is sent without the trace
// that was asked for. Once a mail may be out, the log never decides its fate.
TEST(RunReport, AFullDiskUnderTheLogStopsTheRunOnlyBeforeTheFirstMail) {
  TestPki::Get().TrustInEnvironment();
  struct Case {
    const char* name;
    bool perRecipient;
    bool fullFromTheStart;
    int exitCode;
    size_t mails;
    const char* report;
  };
  const Case cases[] = {
      {"from the start, one mail", false, true, 1, 0, "Ohne das verlangte Protokoll wurde keine Email gesendet."},
      {"from the start, per recipient", true, true, 1, 0, "Ohne das verlangte Protokoll wurde keine Email gesendet."},
      {"during the first mail", false, false, 0, 1, "auf das Versenden der Emails hat das keinen Einfluss"},
      {"during the first mail, per recipient", true, false, 0, 3,
       "auf das Versenden der Emails hat das keinen Einfluss"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The server holds back its answer to the first body until the log is made full.
    ScriptedServer server(ServerScript::Happy().On(
        "DATA", 1,
        ServerScript().Send("354 go ahead").ReceiveData().Stall(std::chrono::seconds(4)).Send("250 2.0.0 OK")));
    TBatchRun run({.port = server.Port(), .readTimeoutMs = 20000});
    run.dir.Write("to.txt", "anna@example.org\nbert@example.org\ncarl@example.org\n");
    // Every write to the log fails with "no space left on device".
    const std::string log = run.dir.File("velquint/Logfile.log");
    const std::string full = run.dir.File("velquint/full");
    ASSERT_EQ(::symlink("/dev/full", (c.fullFromTheStart ? log : full).c_str()), 0);
    std::function<void(int)> fillLog;
    if (!c.fullFromTheStart) {
      fillLog = [&](int) {
        for (int i = 0; i < 1000 && server.Messages().empty(); ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::filesystem::rename(full, log);
      };
    }
    TRunResult result = RunReporting(run, c.perRecipient, fillLog);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_EQ(server.Messages().size(), c.mails);
    const std::string report = "Die Protokolldatei \"" + log + "\" konnte nicht geschrieben werden: ";
    EXPECT_THAT(result.err, HasSubstr(report));
    EXPECT_THAT(result.err, HasSubstr(c.report));
    EXPECT_EQ(result.err.find(report), result.err.rfind(report)) << "reported more than once:\n" << result.err;
  }
}

}  // namespace
