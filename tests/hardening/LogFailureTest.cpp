// A log that cannot be written never decides whether a mail counts as sent: the mails go
// out once each, the exit code says so, and the log failure is reported on its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/hardening/BatchRun.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestPki.h"

namespace {

using ::testing::HasSubstr;

TEST(LogFailure, FullDiskUnderTheLogLeavesEveryMailSentOnceAndIsReportedOnce) {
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
    std::vector<std::string> arguments = {"/A:Test", "/S:Test", "/M:" + run.dir.File("mail.txt"),
                                          "/T:" + run.dir.File("to.txt"), "/LOG"};
    if (c.perRecipient) arguments.push_back("/ONEMAILPERRECEIPT");
    TRunResult result = RunVelquint({.arguments = arguments,
                                     .workingDirectory = run.dir.Path(),
                                     .environment = {{"XDG_CONFIG_HOME", run.dir.Path()}, {"TMPDIR", run.dir.Path()}},
                                     .timeoutMs = 60000});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(server.Messages().size(), c.mails);
    const std::string report = "Die Protokolldatei \"" + log + "\" konnte nicht geschrieben werden: ";
    EXPECT_THAT(result.err, HasSubstr(report));
    EXPECT_EQ(result.err.find(report), result.err.rfind(report)) << "reported more than once:\n" << result.err;
  }
}

}  // namespace
