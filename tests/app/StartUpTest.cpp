/*
 * Runs program start through FormCreate, StartUp and ProcessEntry, using the run, ui and dir
 * members inherited from AppTest. A test prepares files, old state or parameters, makes one call
 * per case and then looks at the state left in run, the calls and message boxes recorded in ui,
 * and the files below dir. ProcessEntry is expected to return 0 after a window session whose
 * message loop gave 0, and 1 when parameters are refused, nothing was sent or an error escaped.
 */
#include "accounts/AccountStore.h"
#include "app/StartUp.h"
#include "tests/app/AppTestFixture.h"

namespace {

class StartUpTest : public AppTest {};

TEST_F(StartUpTest, ReadTimeoutComesFromTheSettings) {
  // A missing file, a word and an empty value fall back to 3000, while 0 and -5 are numbers and
  // are taken as they stand. The lower-case row shows that section and key are matched without
  // regard to case.
  struct Case {
    const char* ini;
    int32_t expected;
  } cases[] = {
      {nullptr, 3000},
      {"[SETTINGS]\nReadTimeOut=abc\n", 3000},
      {"[SETTINGS]\nReadTimeOut=\n", 3000},
      {"[settings]\nreadtimeout=0\n", 0},
      {"[SETTINGS]\nReadTimeOut=-5\n", -5},
      {"[SETTINGS]\nReadTimeOut=15000\n", 15000},
  };
  // A result of 0 also proves that the directory was not there before, since mkdir fails on an
  // existing one.
  ASSERT_EQ(::mkdir(dir.File("velquint").c_str(), 0700), 0);
  for (const Case& c : cases) {
    ::unlink(dir.File("velquint/Velquint.ini").c_str());
    if (c.ini != nullptr) dir.Write("velquint/Velquint.ini", c.ini);
    // No row expects 1, so a FormCreate that left the old timeout in place would fail on all rows.
    run.readTimeout = 1;
    FormCreate(run);
    EXPECT_EQ(run.store.iniPath, dir.File("velquint/Velquint.ini"));
    EXPECT_EQ(run.readTimeout, c.expected) << (c.ini ? c.ini : "no file");
  }
}

TEST_F(StartUpTest, WithoutParametersTheWindowOpensOnAnEmptyRequest) {
  // The old values differ from the expected defaults, so the checks below fail if the request is
  // merely left alone instead of reset.
  run.request.subject = "old";
  run.request.attachments = {"old"};
  run.request.contentType = "text/html";
  run.request.oneMailPerRecipient = true;
  ui.messageLoopResult = 0;
  EXPECT_EQ(ProcessEntry(ui, run, {}), 0);
  // Comparing the whole vector fixes the order as well: accounts are loaded before the titles are
  // set, and the message loop comes last.
  EXPECT_EQ(ui.calls, (std::vector<std::string>{"CreateWindows", "AccountsLoaded", "SetTitles", "RequestChanged",
                                                "RunMessageLoop"}));
  EXPECT_EQ(ui.applicationTitle, "Velquint");
  EXPECT_EQ(ui.mainWindowTitle, "Velquint - Version 1.4.9.0");
  EXPECT_EQ(run.versionText, "Version 1.4.9.0");
  EXPECT_TRUE(run.request.subject.empty());
  EXPECT_TRUE(run.request.attachments.empty());
  EXPECT_EQ(run.request.contentType, "text/plain");
  EXPECT_FALSE(run.request.oneMailPerRecipient);
  EXPECT_FALSE(run.request.log);
  // No account is preselected, although the store holds one after loading.
  EXPECT_EQ(run.request.accountIndex, -1);
  EXPECT_FALSE(run.flags.batchMode);
  EXPECT_EQ(static_cast<int>(run.store.accounts.size()), 1);
}

TEST_F(StartUpTest, LogIsFoundInsideAnyParameterInAnyCase) {
  // This is one single parameter: the switch is found in the middle of the subject value and in
  // mixed case.
  EXPECT_TRUE(StartUp(ui, run, {"/s:Betreff/Log"}));
  EXPECT_TRUE(run.flags.logEnabled);
  EXPECT_TRUE(run.request.log);
  EXPECT_FALSE(run.flags.batchMode) << "too few items with /LOG open the window";
}

TEST_F(StartUpTest, UnusableParametersEndWithTheGeneralMessageAndALogLine) {
  LoadAccounts(run.store);
  EXPECT_EQ(ProcessEntry(ui, run, {"/A:Nobody", "/LOG"}), 1);
  // Two boxes in this order: first the specific reason, then the general usage text.
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Der angegebene Accountname \"Nobody\" wurde nicht gefunden.",
                                                  "Aufruf: velquint /a:Accountname /s:\"Betreffzeile\" "
                                                  "/m:Datei_mit_Emailtext /t:Datei_mit_Empfängerliste"}));
  EXPECT_EQ(ui.boxes[1].caption, "Velquint - Fehler");
  std::string log = dir.Read("velquint/Logfile.log");
  EXPECT_NE(
      log.find(" :  Es wurden entweder ungültige Parameter oder nicht alle erforderlichen Parameter angegeben.\n"),
      std::string::npos)
      << log;
  EXPECT_EQ(ui.CountOf("RunMessageLoop"), 0);
}

TEST_F(StartUpTest, SilentShowsNothing) {
  // The request lacks /m and /t, so it is refused with 1, but no box may appear.
  EXPECT_EQ(ProcessEntry(ui, run, {"/a:demo1", "/s:Betreff", "/SILENT"}), 1);
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(StartUpTest, ACompleteRequestRunsOneBatchSendWithoutTheWindow) {
  dir.Write("to.txt", "a@example.org\n");
  dir.Write("mail.txt", "Hallo\n");
  EXPECT_EQ(ProcessEntry(ui, run, {"/a:demo1", "/s:Betreff", "/m:mail.txt", "/t:to.txt", "/silent"}), 1)
      << "nothing was sent";
  // Refused parameters return 1 too, so the flag is needed to show that the batch path was really
  // taken.
  EXPECT_TRUE(run.flags.batchMode);
  EXPECT_EQ(ui.CountOf("RunMessageLoop"), 0);
}

TEST_F(StartUpTest, AnErrorThatEscapesEndsTheRunAsNotSent) {
  dir.Write("to.txt", "a@example.org\n");
  // Opening succeeds, reading fails: the file exists but cannot be read.
  EXPECT_EQ(ProcessEntry(ui, run, {"/a:demo1", "/s:x", "/m:/proc/self/mem", "/t:to.txt"}), 1);
  // Stops the test here on a wrong count, because the next lines index the first box.
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].caption, "Velquint");
  EXPECT_NE(ui.boxes[0].text.find("/proc/self/mem"), std::string::npos) << ui.boxes[0].text;
}

}  // namespace
