#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "accounts/PasswordCommand.h"
#include "accounts/RunCredentials.h"
#include "platform/ProgramPaths.h"
#include "tests/support/RunVelquint.h"
#include "tests/support/SmtpTestServer.h"
#include "tests/support/TestPki.h"

using testing::HasSubstr;

namespace {

// Alive and not a zombie waiting to be reaped.
bool Running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// The process id a command wrote into the file; waits for it to appear.
pid_t PidFrom(const TScratchDir& dir, const std::string& name) {
  for (int i = 0; i < 600; ++i) {
    const std::string text = dir.Read(name);
    if (!text.empty() && text.back() == '\n') return std::stoi(text);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return 0;
}

// The kill is asynchronous: give the process generous time to go.
bool Ends(pid_t pid) {
  for (int i = 0; i < 600 && Running(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return !Running(pid);
}

size_t Lines(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

}  // namespace

TEST(PasswordCommand, TheFirstLineWithoutAShellIsThePassword) {
  EXPECT_EQ(SplitCommandLine(R"(pass show "smtp konto" 'a b'  x)"),
            (std::vector<std::string>{"pass", "show", "smtp konto", "a b", "x"}));
  EXPECT_EQ(RunPasswordCommand("printf 'Geh eim\\r\\nzweite\\n'", 5000), "Geh eim");
  // No shell: the semicolon is an argument of echo, not a second command.
  EXPECT_EQ(RunPasswordCommand("echo pw; false", 5000), "pw; false");
  // The longest line allowed, also with CR LF; without a limit the command is waited for.
  const std::string longest(kMaxPasswordLineBytes, 'x');
  EXPECT_EQ(RunPasswordCommand("printf '%s\\r\\n' " + longest, 5000), longest);
  EXPECT_EQ(RunPasswordCommand("sh -c 'sleep 0.2; echo spaet'", 0), "spaet");
}

TEST(PasswordCommand, FailuresNameTheCauseAndHideTheErrorOutput) {
  for (const auto& [command, expected] : std::vector<std::pair<const char*, const char*>>{
           {"/nonexistent/helper", "wurde nicht gefunden"},
           {"true", "hat kein Passwort ausgegeben"},
           {"sleep 30", "nicht innerhalb der Zeitgrenze"},
           {"echo \"offen", "nicht geschlossenes Anführungszeichen"},
           {"sh -c 'printf %s%s gehe im >&2'", "hat kein Passwort ausgegeben"},
           // Output before a failing status is not a password.
           {"sh -c 'printf %s%s\\\\n geh eim; exit 1'", "mit dem Status 1 geendet"},
           {"sh -c 'printf %s%s geh eim; kill -9 $$'", "durch das Signal 9 beendet"},
           {"sh -c 'head -c 65536 /dev/zero | tr \"\\\\0\" x; echo'", "mehr als 4096 Bytes"},
           {"sh -c 'head -c 65536 /dev/zero | tr \"\\\\0\" x; sleep 30'", "mehr als 4096 Bytes"},
           {"printf %4097s", "mehr als 4096 Bytes"}}) {
    try {
      RunPasswordCommand(command, 3000);
      ADD_FAILURE() << command;
    } catch (const EPasswordCommandError& error) {
      EXPECT_THAT(error.what(), HasSubstr(expected)) << command;
      EXPECT_THAT(error.what(), testing::Not(HasSubstr("geheim")));
    }
  }
}

// A command that goes on after its line is ended at its limit, with everything it started;
// one that leaves a helper behind holding the pipe gives its password and the helper is ended.
TEST(PasswordCommand, NothingTheCommandStartedOutlivesTheCall) {
  struct Case {
    std::string script;  // writes the process id of a helper it starts into "pid"
    std::string expected;
    bool fails;
  };
  for (const Case& c : std::vector<Case>{
           {"sleep 60 & echo $! > PID; echo pw; wait", "obwohl es schon eine Zeile ausgegeben hatte", true},
           {"echo pw; exec >&-; sleep 60 & echo $! > PID; wait", "obwohl es schon eine Zeile ausgegeben hatte", true},
           {"sleep 60 & echo $! > PID; echo pw", "pw", false}}) {
    TScratchDir dir;
    std::string script = c.script;
    script.replace(script.find("PID"), 3, dir.File("pid"));
    const std::string command = "sh -c '" + script + "'";
    try {
      EXPECT_EQ(RunPasswordCommand(command, 1500), c.expected) << c.script;
      EXPECT_FALSE(c.fails) << c.script;
    } catch (const EPasswordCommandError& error) {
      EXPECT_TRUE(c.fails) << c.script;
      EXPECT_THAT(error.what(), HasSubstr(c.expected)) << c.script;
    }
    const pid_t helper = PidFrom(dir, "pid");
    ASSERT_GT(helper, 0) << c.script;
    EXPECT_TRUE(Ends(helper)) << c.script;
  }
}

TEST(PasswordCommand, VelquintKilledMeanwhileTakesTheCommandAlong) {
  TScratchDir dir;
  const std::string command = "sh -c 'sleep 60 & echo $! > " + dir.File("pid") + "; wait'";
  const pid_t velquint = fork();
  ASSERT_GE(velquint, 0);
  if (velquint == 0) {
    try {
      RunPasswordCommand(command, 0);
    } catch (...) {
    }
    _exit(0);
  }
  const pid_t helper = PidFrom(dir, "pid");
  kill(velquint, SIGKILL);
  waitpid(velquint, nullptr, 0);
  ASSERT_GT(helper, 0);
  EXPECT_TRUE(Ends(helper));
}

TEST(PasswordCommand, ItsLimitIsItsOwnSettingElseTheReadTimeOut) {
  TScratchDir dir;
  const std::string iniPath = dir.File("Velquint.ini");
  struct Case {
    const char* settings;
    int32_t readTimeout;
    int32_t expected;
  };
  for (const Case& c :
       {Case{"", 3000, 3000}, Case{"", 0, 0}, Case{"PasswordCommandTimeOut=0\n", 3000, 0},
        Case{"PasswordCommandTimeOut=20000\n", 0, 20000}, Case{"PasswordCommandTimeOut=abc\n", 3000, 3000}}) {
    dir.Write("Velquint.ini", std::string("[SETTINGS]\nReadTimeOut=5\n") + c.settings);
    EXPECT_EQ(PasswordCommandLimit(iniPath, c.readTimeout), c.expected) << c.settings << c.readTimeout;
  }
}

TEST(PasswordCommand, RunsOncePerRunAndAccountAlsoWhenItFails) {
  TScratchDir dir;
  TRunCredentials credentials("", 5000);
  TMailAccount good{.Accountname = "Gut", .PasswordCommand = "sh -c 'echo x >> " + dir.File("good") + "; echo pw'"};
  TMailAccount bad{.Accountname = "Schlecht",
                   .PasswordCommand = "sh -c 'echo x >> " + dir.File("bad") + "; echo geheim; exit 3'"};
  for (int mail = 0; mail < 3; ++mail) {
    EXPECT_EQ(credentials.Password(good), "pw");
    EXPECT_THROW(credentials.Password(bad), EPasswordCommandError);
  }
  EXPECT_EQ(Lines(dir.Read("good")), 1u);
  EXPECT_EQ(Lines(dir.Read("bad")), 1u);
  // The next run asks anew.
  TRunCredentials nextRun("", 5000);
  EXPECT_EQ(nextRun.Password(good), "pw");
  EXPECT_EQ(Lines(dir.Read("good")), 2u);
}

// The whole program: a per-recipient run of three mails to "Kasse", whose password comes
// from the command, with ReadTimeOut=0 (no limit).
TRunResult PerRecipientRun(const TScratchDir& dir, int port, const std::string& command,
                           const std::vector<std::string>& delivery) {
  std::filesystem::create_directories(dir.File("velquint"));
  std::ofstream(dir.File("velquint/Velquint.ini"))
      << "[SETTINGS]\nReadTimeOut=0\n[ACCOUNT-Kasse]\nSMTPServer=localhost\nSMTPPort=" << port
      << "\nSMTPAuthentification=satDefault\nUsername=" << SmtpTestServerOptions::kUser
      << "\nPassword=\nSenderRealname=Anna\nSenderEmail=anna@example.org\nPasswordCommand=" << command << "\n";
  dir.Write("to.txt", "a@example.org\nb@example.org\nc@example.org\n");
  dir.Write("mail.txt", "Hallo\n");
  std::vector<std::string> arguments = {
      "/A:Kasse", "/S:Bericht", "/M:" + dir.File("mail.txt"), "/T:" + dir.File("to.txt"), "/ONEMAILPERRECEIPT", "/LOG"};
  arguments.insert(arguments.end(), delivery.begin(), delivery.end());
  return RunVelquint({.arguments = arguments,
                      .workingDirectory = dir.Path(),
                      .environment = {{"XDG_CONFIG_HOME", dir.Path()}},
                      .timeoutMs = 60000});
}

// One mail at a time and over kept connections, the command runs once.
TEST(PasswordCommand, APerRecipientRunRunsItOnce) {
  TestPki::Get().TrustInEnvironment();
  for (const std::vector<std::string>& delivery : {std::vector<std::string>{}, {"/MAILSPERCONNECTION:2"}}) {
    SmtpTestServer server;
    TScratchDir dir;
    const TRunResult run = PerRecipientRun(
        dir, server.Port(), "sh -c 'echo x >> " + dir.File("runs") + "; echo " + SmtpTestServerOptions::kPassword + "'",
        delivery);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(server.Messages().size(), 3u);
    EXPECT_EQ(Lines(dir.Read("runs")), 1u) << (delivery.empty() ? "one mail per connection" : delivery[0]);
  }
}

// A failing command fails the account's mails, each one reported, and the run goes on to
// its end: every recipient is listed, the log block is whole.
TEST(PasswordCommand, ItsFailureFailsTheMailsNotTheRun) {
  TestPki::Get().TrustInEnvironment();
  for (bool withDeliverySettings : {false, true}) {
    SCOPED_TRACE(withDeliverySettings ? "with a failed list" : "one mail per connection");
    SmtpTestServer server;
    TScratchDir dir;
    std::vector<std::string> delivery;
    if (withDeliverySettings) delivery.push_back("/FAILEDLIST:" + dir.File("failed.txt"));
    const TRunResult run =
        PerRecipientRun(dir, server.Port(), "sh -c 'echo x >> " + dir.File("runs") + "; exit 1'", delivery);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(server.Messages().size(), 0u);
    EXPECT_EQ(Lines(dir.Read("runs")), 1u);
    const std::string log = dir.Read("velquint/Logfile.log");
    EXPECT_NE(log.find("DoSending (Ende OneMailPerReceipt: c@example.org)"), std::string::npos) << log;
    EXPECT_NE(log.find("Ende DoSending"), std::string::npos);
    if (withDeliverySettings) {
      EXPECT_EQ(dir.Read("failed.txt"), "a@example.org\r\nb@example.org\r\nc@example.org\r\n");
      EXPECT_NE(run.err.find("Velquint: 0 gesendet, 3 fehlgeschlagen"), std::string::npos) << run.err;
    }
  }
}
