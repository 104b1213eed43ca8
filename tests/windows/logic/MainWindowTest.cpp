// The main window's logic: the request in the controls and back, the checks before a send
// and their box, the attachments, the account choice, and a send run with closing refused.
#include <gmock/gmock.h>

#include <random>

#include "accounts/AccountStore.h"
#include "run/RunState.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestPki.h"
#include "tests/windows/logic/FakeView.h"
#include "tests/windows/logic/LogicFixture.h"
#include "windows/logic/MainWindow.h"

namespace {

using C = TMainControl;

// Answers the main window's dialogs from presets and records each window action by name in calls.
// Tests compare that list in order, so a new entry here can break an exact match.
class TFakeMainView : public TFakeView<C, TMainWindowView> {
 public:
  std::vector<std::string> chosenFiles;  // what the file dialog returns
  bool accountsDialogAccepted = true;
  bool windowEnabled = true;
  std::function<void()> onAccountsDialog;

  std::vector<std::string> ChooseFiles() override {
    calls.push_back("ChooseFiles");
    return chosenFiles;
  }
  bool RunAccountsDialog() override {
    calls.push_back("RunAccountsDialog");
    // Runs before the answer is returned, so a test can change the accounts while the dialog
    // counts as open.
    if (onAccountsDialog) onAccountsDialog();
    return accountsDialogAccepted;
  }
  void RunHelpWindow() override { calls.push_back("RunHelpWindow"); }
  void SetWindowEnabled(bool enabled) override {
    windowEnabled = enabled;
    calls.push_back(enabled ? "Enable" : "Disable");
  }
  void ShowWindow() override { calls.push_back("ShowWindow"); }
  void Close() override { calls.push_back("Close"); }
  void Quit() override { calls.push_back("Quit"); }
};

class MainWindowLogicTest : public TLogicTest {
 protected:
  void SetUp() override {
    TLogicTest::SetUp();
    // The accounts must be loaded before ShowAccounts fills the combo box from them. Office gets
    // index 0 and Home index 1, which the tests below rely on.
    UseAccounts({"Office", "Home"});
    window.FormCreate();
    window.ShowAccounts();
  }
  TFakeMainView view;
  TMainWindow window{run, view};
};

// The rows pin the order of the checks: recipient, account, subject, body. With both subject and
// body empty, only the subject is reported. Any one of the three recipient fields is enough, as
// the rows with only BCC or only CC show.
TEST_F(MainWindowLogicTest, SendChecksShowTheFirstMissingFieldAndStartNothing) {
  const struct {
    const char* to;
    const char* cc;
    const char* bcc;
    int account;
    const char* subject;
    const char* body;
    const char* box;  // nullptr: the request passes
  } cases[] = {
      {"", "", "", 0, "Betreff", "Text", "Bitte Empfänger (MAILTO: und/oder CC: und/oder BCC:) eingeben."},
      {"", "", "b@example.org", -1, "Betreff", "Text", "Bitte Account auswählen."},
      {"", "c@example.org", "", 1, "", "Text", "Bitte Betreff eingeben."},
      {"a@example.org", "", "", 0, "Betreff", "", "Bitte Mailtext eingeben."},
      {"a@example.org", "", "", 0, "", "", "Bitte Betreff eingeben."},  // the first problem only
      {"a@example.org", "", "", 1, "Betreff", "\n", nullptr},           // one empty line is a body
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.to) + "|" + c.cc + "|" + c.bcc + "|" + std::to_string(c.account) + "|" + c.subject);
    // All rows share one window, so the boxes of the row before have to go, and every field is
    // typed again even when it is empty.
    view.boxes.clear();
    view.Type(window, C::edMailTo, c.to);
    view.Type(window, C::edMailCC, c.cc);
    view.Type(window, C::edMailBCC, c.bcc);
    view.Choose(window, C::comboAccount, c.account);
    view.Type(window, C::edMailSubject, c.subject);
    view.Type(window, C::memoMailBody, c.body);
    // The passing row asks CheckRequest directly, because pressing send with a complete request
    // would start a real run.
    if (c.box == nullptr) {
      EXPECT_TRUE(window.CheckRequest());
      EXPECT_THAT(view.boxes, ::testing::IsEmpty());
      continue;
    }
    view.Press(window, C::cmdSend);
    EXPECT_THAT(view.boxes, ::testing::ElementsAre(TFakeBox{"notice", c.box, "Velquint - Hinweis"}));
    // A send run begins by disabling the window, so a missing "Disable" shows that none began. The
    // list of calls is not cleared between rows, so this covers the earlier rows too.
    EXPECT_THAT(view.calls, ::testing::Not(::testing::Contains("Disable"))) << "no send run started";
    EXPECT_THAT(ui.calls, ::testing::IsEmpty());
  }
}

// Each row goes both ways: typing turns the text into lines, ShowRequest turns the lines back into
// text. "Hallo\n" becomes one line and comes back as "Hallo", while "Hallo\n\n" becomes "Hallo"
// and an empty line and comes back unchanged.
TEST_F(MainWindowLogicTest, BodyTextAndLinesMeanTheSame) {
  // A line break at the very end adds no line; an empty last line shows as one.
  const struct {
    const char* typed;
    std::vector<std::string> lines;
    const char* shown;
  } cases[] = {
      {"", {}, ""},
      {"\n", {""}, "\n"},
      {"Hallo", {"Hallo"}, "Hallo"},
      {"Hallo\n", {"Hallo"}, "Hallo"},
      {"Hallo\n\n", {"Hallo", ""}, "Hallo\n\n"},
      {"a\n\nb", {"a", "", "b"}, "a\n\nb"},
  };
  for (const auto& c : cases) {
    view.Type(window, C::memoMailBody, c.typed);
    EXPECT_EQ(run.request.bodyLines, c.lines) << c.typed;
    window.ShowRequest();
    EXPECT_EQ(view[C::memoMailBody].text, c.shown) << c.typed;
  }
}

TEST_F(MainWindowLogicTest, ShownRequestComesBackUnchangedAndSorted) {
  run.request.mailTo = "anna@example.org";
  run.request.subject = "Grüße";
  run.request.bodyLines = {"Zeile 1", ""};
  run.request.contentType = "text/html";
  run.request.attachments = {"/tmp/b.txt", "/tmp/A.txt", "/tmp/a.txt"};
  run.request.accountIndex = 1;
  run.request.oneMailPerRecipient = true;
  run.flags.logEnabled = true;
  window.ShowRequest();
  EXPECT_EQ(view[C::edMailTo].text, "anna@example.org");
  EXPECT_EQ(view[C::memoMailBody].text, "Zeile 1\n\n");
  EXPECT_EQ(view[C::comboContentType].text, "text/html");
  EXPECT_EQ(view[C::comboAccount].text, "Home");
  EXPECT_TRUE(view[C::chkOneMailPerReceipt].checked);
  EXPECT_TRUE(view[C::chkLog].checked);
  // Letter case ignored, an equal path after the ones already there; the request follows.
  const std::vector<std::string> sorted = {"/tmp/A.txt", "/tmp/a.txt", "/tmp/b.txt"};
  EXPECT_EQ(view[C::listboxAttachments].items, sorted);
  EXPECT_EQ(run.request.attachments, sorted);
  // Filling the controls must not write a half-shown state back into the request, so the account
  // and the body are checked again after the display.
  EXPECT_EQ(run.request.accountIndex, 1);
  EXPECT_EQ(run.request.bodyLines, (std::vector<std::string>{"Zeile 1", ""}));

  run.request.accountIndex = 5;  // no such account: nothing chosen, no text
  window.ShowRequest();
  EXPECT_EQ(run.request.accountIndex, -1);
  EXPECT_EQ(view[C::comboAccount].text, "");
}

TEST_F(MainWindowLogicTest, AttachmentsAddedSortedAndRemovedBySelection) {
  view.chosenFiles = {"/x/c.pdf", "/x/A.pdf"};
  view.Press(window, C::cmdLoadAttachment);
  view.chosenFiles = {"/x/b.pdf"};
  view.Press(window, C::cmdLoadAttachment);
  EXPECT_EQ(run.request.attachments, (std::vector<std::string>{"/x/A.pdf", "/x/b.pdf", "/x/c.pdf"}));
  // Rows count in the sorted list, so 0 is A.pdf and 2 is c.pdf. Removing row 0 moves c.pdf up to
  // row 1; both must be gone and b.pdf must stay.
  view[C::listboxAttachments].selected = {0, 2};
  view.Press(window, C::cmdRemoveAttachment);
  EXPECT_EQ(run.request.attachments, (std::vector<std::string>{"/x/b.pdf"}));
  EXPECT_EQ(view[C::listboxAttachments].items, run.request.attachments);
  view.chosenFiles = {};  // a cancelled dialog adds nothing
  view.Press(window, C::cmdLoadAttachment);
  EXPECT_EQ(run.request.attachments.size(), 1u);
}

TEST_F(MainWindowLogicTest, BodyFromAFileOnlyWhenOneIsChosen) {
  view.Type(window, C::memoMailBody, "bleibt");
  view.chosenFiles = {};
  view.Press(window, C::cmdLoadBody);
  EXPECT_EQ(run.request.bodyLines, (std::vector<std::string>{"bleibt"}));
  // The file has Windows line ends. Neither the carriage returns nor an extra empty line for the
  // final break may reach the body.
  view.chosenFiles = {WriteFile("body.txt", "Erste\r\nZweite\r\n")};
  view.Press(window, C::cmdLoadBody);
  EXPECT_EQ(run.request.bodyLines, (std::vector<std::string>{"Erste", "Zweite"}));
  EXPECT_EQ(view[C::memoMailBody].text, "Erste\nZweite");
}

// An account counts as chosen only if an item is current and the text still matches it. "Hom" with
// index 1 gives -1, and so does "Office" typed without a current item, although an account has
// that name.
TEST_F(MainWindowLogicTest, OnlyAChosenItemIsAnAccount) {
  const struct {
    int index;
    const char* text;  // what the combo box shows, typed or chosen
    int account;
  } cases[] = {{1, "Home", 1}, {1, "Hom", -1}, {-1, "Office", -1}, {0, "Office", 0}};
  for (const auto& c : cases) {
    // Set directly, because Choose would also replace the text. Type then puts in the row's text
    // and reports the change, so index and text can disagree.
    view[C::comboAccount].current = c.index;
    view.Type(window, C::comboAccount, c.text);
    EXPECT_EQ(run.request.accountIndex, c.account) << c.index << " " << c.text;
  }
}

TEST_F(MainWindowLogicTest, AccountsDialogOkReloadsTheListAndDropsTheChoice) {
  view.Choose(window, C::comboAccount, 1);
  // Neu goes in front, so Home moves from index 1 to 2. A choice kept by its number would now
  // silently mean Office, which is why it has to be dropped.
  view.onAccountsDialog = [this] { UseAccounts({"Neu", "Office", "Home"}); };
  view.accountsDialogAccepted = true;
  view.Press(window, C::cmdSetup);
  EXPECT_EQ(view[C::comboAccount].items, (std::vector<std::string>{"Neu", "Office", "Home"}));
  EXPECT_EQ(run.request.accountIndex, -1);
}

TEST_F(MainWindowLogicTest, SendRunDisablesTheWindowAndRefusesCloseAndReentry) {
  TestPki::Get().TrustInEnvironment();
  ScriptedServer server(ServerScript::Happy());
  TMailAccount account = run.store.accounts.at(0);
  account.SMTPServer = "localhost";
  account.SMTPPort = server.Port();
  run.store.accounts = {account};
  SaveAccounts(run.store);
  LoadAccounts(run.store);
  // The store now holds a single account; without this call the combo box would still list Office
  // and Home.
  window.ShowAccounts();
  view.Type(window, C::edMailTo, "anna@example.org");
  view.Choose(window, C::comboAccount, 0);
  view.Type(window, C::edMailSubject, "Betreff");
  view.Type(window, C::memoMailBody, "Text");

  // During the run the user presses send, the accounts button and closes the window.
  bool closeRefused = false;
  ui.onProgress = [&] {
    // Progress that arrives while the window reports no run is ignored, so the presses below
    // always hit a run under way.
    if (!window.SendRunning()) return;
    // The fake checks only the button's own enabled flag, not windowEnabled. The press therefore
    // reaches the logic although the window is disabled, and the logic itself has to refuse it.
    view.Press(window, C::cmdSend);
    view.Press(window, C::cmdSetup);
    closeRefused = !window.CloseRequested();
  };
  view.Press(window, C::cmdSend);
  // The hook refers to a local variable of this test, while ui lives on in the fixture.
  ui.onProgress = nullptr;

  EXPECT_TRUE(run.flags.sentOk);
  EXPECT_TRUE(closeRefused);
  // The exact list also proves the refusals: a second run would add another "Disable", and the
  // accounts button would add "RunAccountsDialog".
  EXPECT_THAT(view.calls, ::testing::ElementsAre("Disable", "Enable", "ShowWindow"));
  EXPECT_EQ(ui.CountOf("BeginSendRun"), 1);
  EXPECT_EQ(ui.calls.back(), "EndSendRun");
  ASSERT_TRUE(server.WaitForSessions(1));
  EXPECT_EQ(server.Messages().size(), 1u);
  // The same call that was refused during the run must now succeed and end the program through
  // Quit.
  EXPECT_TRUE(window.CloseRequested()) << "after the run the window closes";
  EXPECT_EQ(view.calls.back(), "Quit");
}

// Handles no window events during the run; the test plays the user through ui.onProgress instead.
class TSilentProgressView : public TFakeView<TProgressControl, TProgressWindowView> {
 public:
  void ProcessMessages() override {}
};

TEST_F(MainWindowLogicTest, ClosingTheProgressWindowCancelsTheMailInTransfer) {
  TestPki::Get().TrustInEnvironment();
  ScriptedServer server(ServerScript::Happy());
  TMailAccount account = run.store.accounts.at(0);
  account.SMTPServer = "localhost";
  account.SMTPPort = server.Port();
  run.store.accounts = {account};
  SaveAccounts(run.store);
  LoadAccounts(run.store);
  window.ShowAccounts();
  // 3 << 20 is 3145728 bytes. The fixed seed fills them with the same values on every run.
  std::string noise(3 << 20, '\0');
  std::mt19937 random(11);
  for (char& byte : noise) byte = static_cast<char>(random());
  run.request.attachments = {WriteFile("gross.bin", noise)};
  window.ShowRequest();
  view.Type(window, C::edMailTo, "anna@example.org");
  view.Choose(window, C::comboAccount, 0);
  view.Type(window, C::edMailSubject, "Abbruch");
  view.Type(window, C::memoMailBody, "Text");

  TSilentProgressView progressView;
  TProgressWindow progress(progressView);
  progress.FormCreate();
  // From here on the front end passes progress and the cancel action to this window.
  ui.progress = &progress;
  // The user closes the progress window as soon as the data is on its way.
  bool closed = false;
  ui.onProgress = [&] {
    // rfind with position 0 tests for a prefix only. The label already holds the current text,
    // since the front end updates the window before it calls this hook. The flag makes sure the
    // window is closed once.
    if (closed || progressView[TProgressControl::lbStatus].text.rfind("Sende ...", 0) != 0) return;
    closed = true;
    progress.Closing();
  };
  view.Press(window, C::cmdSend);
  ui.onProgress = nullptr;
  // The progress window is a local object and must not stay reachable through the fixture's front
  // end.
  ui.progress = nullptr;

  ASSERT_TRUE(closed);
  EXPECT_FALSE(run.flags.sentOk);
  // First the error that broke off the transfer, then the final verdict on the mail.
  ASSERT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(ui.boxes[0].text.rfind("Folgender Fehler ist aufgetreten:\r", 0), 0u) << ui.boxes[0].text;
  EXPECT_EQ(ui.boxes[1].text, "Die Email konnte NICHT versendet werden.");
  // The maximum counts more than the raw attachment, so it must exceed 3145728.
  EXPECT_GT(progressView[TProgressControl::ProgressBar1].maximum, 3 << 20);
  ASSERT_TRUE(server.WaitForSessions(1));
  // The server saw the session but never got a complete message.
  EXPECT_THAT(server.Messages(), ::testing::IsEmpty());
  // A cancelled run has to give the window back just as a successful one does.
  EXPECT_THAT(view.calls, ::testing::ElementsAre("Disable", "Enable", "ShowWindow"));
}

TEST_F(MainWindowLogicTest, ButtonsOpenTheirWindowsAndTheLogFlagFollows) {
  view.Press(window, C::cmdHelp);
  view.Press(window, C::cmdClose);
  // The exact match also shows that setting up the window leaves no entries in calls.
  EXPECT_THAT(view.calls, ::testing::ElementsAre("RunHelpWindow", "Close"));
  view.Check(window, C::chkLog, true);
  // One check box feeds two places, the run's flag and the request, and they must not drift apart.
  EXPECT_TRUE(run.flags.logEnabled);
  EXPECT_TRUE(run.request.log);
  view.Check(window, C::chkOneMailPerReceipt, true);
  EXPECT_TRUE(run.request.oneMailPerRecipient);
  EXPECT_EQ(view[C::comboContentType].items, (std::vector<std::string>{"text/plain", "text/html"}));
}

}  // namespace
