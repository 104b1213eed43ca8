// What a batch run reports on stderr and in its log: a hostile server's control bytes
// arrive escaped, and a log that cannot be written never decides whether a mail counts as
// sent (the mails go out once each, the exit code says so, the log failure is reported
// on its own).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/hardening/BatchRun.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestPki.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A batch run with the log on and its messages on stderr.
TRunResult RunReporting(TBatchRun& run, bool perRecipient = false) {
  std::vector<std::string> arguments = {"/A:Test", "/S:Test", "/M:" + run.dir.File("mail.txt"),
                                        "/T:" + run.dir.File("to.txt"), "/LOG"};
  if (perRecipient) arguments.push_back("/ONEMAILPERRECEIPT");
  return RunVelquint({.arguments = arguments,
                      .workingDirectory = run.dir.Path(),
                      .environment = {{"XDG_CONFIG_HOME", run.dir.Path()}, {"TMPDIR", run.dir.Path()}},
                      .timeoutMs = 60000});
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

TEST(RunReport, FullDiskUnderTheLogLeavesEveryMailSentOnceAndIsReportedOnce) {
  TestPki::Get().TrustInEnvironment();
  struct Case {
    const char* name;
    bool perRecipient;
    size_t mails;
  };
  for (const Case& c : {Case{"one mail", false, 1}, Case{"one mail per recipient", true, 3}}) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(ServerScript::Happy());
    TBatchRun run({.port = server.Port()});
    run.dir.Write("to.txt", "anna@example.org\nbert@example.org\ncarl@example.org\n");
    // Every write to the log fails with "no space left on device".
    const std::string log = run.dir.File("velquint/Logfile.log");
    ASSERT_EQ(::symlink("/dev/full", log.c_str()), 0);
    TRunResult result = RunReporting(run, c.perRecipient);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(server.Messages().size(), c.mails);
    const std::string report = "Die Protokolldatei \"" + log + "\" konnte nicht geschrieben werden: ";
    EXPECT_THAT(result.err, HasSubstr(report));
    EXPECT_EQ(result.err.find(report), result.err.rfind(report)) << "reported more than once:\n" << result.err;
  }
}

}  // namespace
