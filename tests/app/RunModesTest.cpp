// The run modes and exit codes of the real binary, without a display.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/RunVelquint.h"

namespace {

// Ends the general message and also follows a message that names a specific fault, so both
// expectations change with it.
constexpr const char* kUsageLine =
    "Aufruf: velquint /a:Accountname /s:\"Betreffzeile\" /m:Datei_mit_Emailtext /t:Datei_mit_Empfängerliste\n";
const std::string kGeneralMessage =
    std::string(
        "Velquint: Es wurden entweder ungültige Parameter oder nicht alle erforderlichen Parameter "
        "angegeben.\n\n") +
    kUsageLine;
// Only the beginning of the message; the reason in parentheses follows after a blank and depends
// on the display variables.
constexpr const char* kNoDisplay = "Velquint: Für den Fensterbetrieb wird eine grafische Oberfläche benötigt";

// Each run is a separate process whose configuration directory is redirected into the scratch
// directory, so the user's own settings and log are not touched.
class RunModesTest : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir.File("velquint"));
    // An account whose server refuses at once, so that a complete call fails fast
    // whether or not the send run is built.
    dir.Write("velquint/Velquint.ini",
              "[SETTINGS]\nReadTimeOut=2000\n[ACCOUNT-LOCAL]\nSMTPServer=127.0.0.1\nSMTPPort=1\n");
    // Together with the recipient file below, this completes a call with account, subject, text
    // and recipients; the names are relative to the working directory of the run.
    dir.Write("mail.txt", "Hallo\n");
    dir.Write("to.txt", "a@example.org\n");
  }

  TRunResult Run(std::vector<std::string> arguments, std::string binary = "") {
    return RunVelquint({.arguments = std::move(arguments),
                        .workingDirectory = dir.Path(),
                        .environment = {{"XDG_CONFIG_HOME", dir.Path()}},
                        .binary = std::move(binary)});
  }

  TScratchDir dir;
};

// Every row ends with exit code 1, so the text on stderr is what tells the outcomes apart. With
// /SILENT the same failures must leave stderr empty.
TEST_F(RunModesTest, DecisionTable) {
  struct Case {
    std::vector<std::string> arguments;
    // Compared as a prefix, because the no-display message goes on with its reason.
    std::string stderrStart;  // empty: nothing at all on stderr
  } cases[] = {
      {{}, kNoDisplay},                               // interactive needs windows
      {{"/LOG"}, kNoDisplay},                         // too few items with /LOG: interactive
      {{"/a:local", "/s:Betreff"}, kGeneralMessage},  // too few items
      {{"/a:local", "/s:Betreff", "/SILENT"}, ""},
      {{"/P:missing.txt"}, "Velquint: Die angegebene Parameter-Datei \"missing.txt\" wurde nicht gefunden.\n"},
      {{"/P:missing.txt", "/silent"}, ""},
      {{"/a:local", "/s:Betreff", "/m:mail.txt", "/t:to.txt", "/SILENT"}, ""},  // complete: nothing sent
  };
  for (const Case& c : cases) {
    std::string call;
    for (const std::string& argument : c.arguments) call += argument + " ";
    TRunResult result = Run(c.arguments);
    EXPECT_FALSE(result.timedOut) << call;
    EXPECT_EQ(result.exitCode, 1) << call;
    EXPECT_EQ(result.out, "") << call;
    // Silence needs its own branch: a prefix of length zero equals the empty string whatever the
    // run printed.
    if (c.stderrStart.empty()) {
      EXPECT_EQ(result.err, "") << call;
    } else {
      EXPECT_EQ(result.err.substr(0, c.stderrStart.size()), c.stderrStart) << call << "\n" << result.err;
    }
  }
  EXPECT_EQ(dir.Read("velquint/Logfile.log"), "") << "no /LOG line was due";
}

TEST_F(RunModesTest, ABatchRunWithADisplayThatDoesNotAnswerRunsHeadless) {
  // A stale DISPLAY (a cron job started from a closed session) must not end the run in the
  // window toolkit: the mail is still tried, and its outcome decides the exit code.
  for (const char* display : {":87", "localhost:87"}) {
    TRunResult result =
        RunVelquint({.arguments = {"/a:local", "/s:Betreff", "/m:mail.txt", "/t:to.txt"},
                     .workingDirectory = dir.Path(),
                     .environment = {{"XDG_CONFIG_HOME", dir.Path()}, {"DISPLAY", display}, {"QT_QPA_PLATFORM", ""}}});
    EXPECT_EQ(result.exitCode, 1) << display << "\n" << result.err;
    // Exit code 1 alone would also fit a run that stopped over the display. The refused connection
    // proves that it got as far as the mail server.
    EXPECT_NE(result.err.find("Connection refused."), std::string::npos) << display << "\n" << result.err;
  }
}

TEST_F(RunModesTest, AMessageThatNamesTheFaultIsFollowedOnlyByTheUsageLine) {
  TRunResult result = Run({"/a:nobody", "/s:Betreff"});
  EXPECT_EQ(result.exitCode, 1);
  // The whole of stderr is compared, which rules out the general message about invalid or missing
  // parameters in addition to the specific one.
  EXPECT_EQ(
      result.err,
      std::string("Velquint: Der angegebene Accountname \"nobody\" wurde nicht gefunden.\nVelquint: ") + kUsageLine);
}

TEST_F(RunModesTest, HelpAndVersionAnswerOnStdoutWithExitCodeZero) {
  for (const char* call : {"--help", "/?", "-h"}) {
    TRunResult result = Run({call});
    EXPECT_EQ(result.exitCode, 0) << call;
    EXPECT_EQ(result.err, "") << call;
    EXPECT_NE(result.out.find("  velquint /a:Accountname /s:\"Betreffzeile\""), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("velquint /SETACCOUNT:Name"), std::string::npos) << result.out;
    // The usage must show the plain program name, without a Windows file ending.
    EXPECT_EQ(result.out.find(".exe"), std::string::npos) << result.out;
  }
  TRunResult version = Run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  // An exact comparison, so this text has to be changed together with the program's version.
  EXPECT_EQ(version.out, "velquint 1.4.9.0\n");
  EXPECT_EQ(version.err, "");
}

TEST_F(RunModesTest, WithoutDisplayAndParametersTheMessageSaysWhatWasTriedAndNoFileIsMade) {
  // The fixture's directory already holds a configuration, so only an untouched one can show that
  // nothing is created.
  TScratchDir fresh;
  struct Case {
    std::vector<std::pair<std::string, std::string>> environment;
    std::string reason;
  } cases[] = {
      {{}, "(weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt)"},
      {{{"DISPLAY", ":87"}, {"QT_QPA_PLATFORM", ""}}, "(DISPLAY=:87 ist gesetzt, antwortet aber nicht)"},
      {{{"WAYLAND_DISPLAY", "no-such-wayland"}, {"QT_QPA_PLATFORM", ""}},
       "(WAYLAND_DISPLAY=no-such-wayland ist gesetzt, antwortet aber nicht)"},
  };
  for (Case& c : cases) {
    // Points to a path that does not exist yet. It is added here because all rows need it, which
    // is why the loop variable is not const.
    c.environment.emplace_back("XDG_CONFIG_HOME", fresh.File("config"));
    TRunResult result = RunVelquint({.workingDirectory = fresh.Path(), .environment = c.environment});
    EXPECT_EQ(result.exitCode, 1) << c.reason;
    EXPECT_NE(result.err.find(std::string(kNoDisplay) + " " + c.reason), std::string::npos) << result.err;
    // The run has to give up before it sets up its configuration; a first start with parameters
    // does create the directory.
    EXPECT_FALSE(std::filesystem::exists(fresh.File("config"))) << c.reason;
  }
}

TEST_F(RunModesTest, APortableInstallationKeepsItsFilesBesideTheProgram) {
  TScratchDir install;
#ifdef _WIN32
  const std::string program = "velquintc.exe";
#else
  const std::string program = "velquint";
#endif
  // The program is copied because the test needs an INI file beside the binary, which must not
  // appear in the build directory.
  std::filesystem::copy_file(VQ_BINARY_DIR "/" + program, install.File(program));
  std::filesystem::permissions(install.File(program), std::filesystem::perms::owner_all);
  install.Write("Velquint.ini", "[ACCOUNT-PORTABLE]\n");
  // Run still passes XDG_CONFIG_HOME with a complete configuration in it, so the INI beside the
  // program has to win over that one. /SILENT quiets the message boxes but not the log.
  TRunResult result = Run({"/a:nobody", "/LOG", "/SILENT"}, install.File(program));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(install.Read("Logfile.log").find(" :  Es wurden entweder"), std::string::npos);
  // The log line must go to one place only, so the log in the configuration directory stays empty.
  EXPECT_EQ(dir.Read("velquint/Logfile.log"), "");
#ifndef _WIN32  // no file modes on Windows (cmake/WindowsTests.cmake)
  struct stat st {};
  ASSERT_EQ(::stat(install.File("Logfile.log").c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permissions: read and write for the owner,
  // nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
}

TEST_F(RunModesTest, TheFirstStartCreatesAPrivateConfigurationDirectory) {
  TScratchDir fresh;
  // The single item is too little for a mail, so the run fails, but the configuration must have
  // been created by then.
  TRunResult result = RunVelquint({.arguments = {"/a:demo1", "/SILENT"},
                                   .workingDirectory = fresh.Path(),
                                   .environment = {{"XDG_CONFIG_HOME", fresh.File("config")}}});
  EXPECT_EQ(result.exitCode, 1);
  struct stat st {};
  ASSERT_EQ(::stat(fresh.File("config/velquint").c_str(), &st), 0);
  // The directory needs the execute bit to be entered, hence 0700 here and 0600 for the INI file
  // inside it.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(fresh.File("config/velquint/Velquint.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The 16 characters are the 15 of the section name with its brackets and the line end, so the
  // file must begin with this account.
  EXPECT_EQ(fresh.Read("config/velquint/Velquint.ini").substr(0, 16), "[ACCOUNT-DEMO1]\n");
}

}  // namespace
