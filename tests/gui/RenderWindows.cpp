// Renders the four windows with a realistic request filled in, one PNG each, into the
// directory given as the only argument. Run by scripts/render-windows.sh.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <cstdio>
#include <filesystem>
#include <string>

#include "accounts/Account.h"
#include "accounts/AccountStore.h"
#include "platform/ProgramPaths.h"
#include "run/RunState.h"
#include "windows/qt/QtFrontEnd.h"
#include "windows/qt/unitAccounts.h"
#include "windows/qt/unitHelp.h"
#include "windows/qt/unitMain.h"
#include "windows/qt/unitProcess.h"

namespace {

TMailAccount Account(const char* name, const char* server, int port, TVqSMTPAuthenticationType auth, const char* user,
                     const char* realname, const char* email) {
  TMailAccount account;
  account.Accountname = name;
  account.SMTPServer = server;
  account.SMTPPort = port;
  account.SMTPAuth = auth;
  account.SMTPUser = user;
  account.SMTPPass = "kennwort";
  account.SenderRealname = realname;
  account.SenderEmail = email;
  return account;
}

// Fills only the request, so the windows show nothing of it until main calls RequestChanged.
// Account index 0 is the first entry of the table, "Firma", so the accounts have to be loaded by
// then.
void FillRequest(TRunContext& run) {
  run.request.mailTo = "anna.schmidt@example.org; joerg.mueller@example.org";
  run.request.mailCC = "vertrieb@example.org";
  run.request.subject = "Quartalsbericht Q3: Umsätze und Ausblick";
  run.request.bodyLines = {"Hallo zusammen,",
                           "",
                           "anbei der Quartalsbericht für das dritte Quartal",
                           "mit den Umsätzen nach Regionen und dem Ausblick auf Q4.",
                           "",
                           "Viele Grüße",
                           "Jörg"};
  run.request.attachments = {"/home/joerg/Berichte/Umsätze Q3.xlsx", "/home/joerg/Berichte/Quartalsbericht Q3.pdf"};
  run.request.accountIndex = 0;
  run.flags.logEnabled = true;
}

// Events are processed between show and grab so that pending layout and resize work is done before
// the window is drawn into the pixmap. The result is false when the PNG can't be written, for
// example because the output directory doesn't exist; nothing here creates it.
bool Save(QWidget& window, const std::string& path) {
  window.show();
  QApplication::processEvents();
  const bool saved = window.grab().save(QString::fromStdString(path), "PNG");
  std::printf("%s %s\n", saved ? "wrote" : "FAILED", path.c_str());
  window.hide();
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY\n", argv[0]);
    return 2;
  }
  const std::string out = argv[1];
  // Qt picks its platform plugin while QApplication is constructed, so the variable has to be set
  // before that. A value the caller has set wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);

  // The process id keeps the INI files of runs at the same time apart.
  const auto scratch = std::filesystem::temp_directory_path() / ("vq-render-" + std::to_string(::getpid()));
  std::filesystem::create_directories(scratch);
  // Declared before the front end, which works on it, and so destroyed after it.
  TRunContext run;
  run.store.iniPath = (scratch / "Velquint.ini").string();
  run.versionText = "Version " VQ_FILE_VERSION;

  TQtFrontEnd frontEnd(run);
  SetUI(&frontEnd);
  frontEnd.CreateWindows();
  run.store.loaded = [&frontEnd] { frontEnd.AccountsLoaded(); };
  run.store.accounts = {Account("Firma", "smtp.example.org", 587, satDefault, "joerg.mueller", "Jörg Müller",
                                "joerg.mueller@example.org"),
                        Account("Privat", "mail.example.net", 25, satSASL, "joerg", "Jörg", "joerg@example.net")};
  // The accounts take the way through the INI file, and the load reports back through the callback
  // set above, which has to be linked by now for the windows to list them.
  SaveAccounts(run.store);
  LoadAccounts(run.store);
  frontEnd.SetTitles("Velquint", "Velquint - " + run.versionText);
  FillRequest(run);
  frontEnd.RequestChanged();
  // The list has an item 0 only after RequestChanged has passed on the attachments; on an empty
  // list item returns null.
  frontEnd.frmMain()->listboxAttachments->item(0)->setSelected(true);

  bool ok = Save(*frontEnd.frmMain(), out + "/main-window.png");
  // Save stands before "&& ok" so that it runs even after an earlier failure: one bad picture
  // doesn't cost the others, but still makes the exit code 1.
  ok = Save(*frontEnd.frmAccounts(), out + "/accounts-dialog.png") && ok;
  ok = Save(*frontEnd.frmHelp(), out + "/help-window.png") && ok;
  // 48213 of 120544 bytes draws the bar at about 40 percent.
  frontEnd.SetProgressMaximum(120544);
  frontEnd.ShowProgress("Sende ... (48213 Bytes  von 120544 gesendet)", 48213);
  ok = Save(*frontEnd.frmProcess(), out + "/progress-window.png") && ok;

  // The callback holds a reference to the local front end, so it is dropped before that goes out
  // of scope.
  run.store.loaded = nullptr;
  SetUI(nullptr);
  std::filesystem::remove_all(scratch);
  return ok ? 0 : 1;
}
