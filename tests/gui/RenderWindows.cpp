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
#include "gui/QtFrontEnd.h"
#include "gui/unitAccounts.h"
#include "gui/unitHelp.h"
#include "gui/unitMain.h"
#include "gui/unitProcess.h"
#include "platform/ProgramPaths.h"
#include "run/RunState.h"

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

void FillRequest() {
  MailRequest.mailTo = "anna.schmidt@example.org; joerg.mueller@example.org";
  MailRequest.mailCC = "vertrieb@example.org";
  MailRequest.subject = "Quartalsbericht Q3: Umsätze und Ausblick";
  MailRequest.bodyLines = {"Hallo zusammen,",
                           "",
                           "anbei der Quartalsbericht für das dritte Quartal",
                           "mit den Umsätzen nach Regionen und dem Ausblick auf Q4.",
                           "",
                           "Viele Grüße",
                           "Jörg"};
  MailRequest.attachments = {"/home/joerg/Berichte/Umsätze Q3.xlsx", "/home/joerg/Berichte/Quartalsbericht Q3.pdf"};
  MailRequest.accountIndex = 0;
  RunFlags.logEnabled = true;
}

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
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);

  const auto scratch = std::filesystem::temp_directory_path() / ("vq-render-" + std::to_string(::getpid()));
  std::filesystem::create_directories(scratch);
  IniFilePath = (scratch / "Velquint.ini").string();
  versionText = "Version " VQ_FILE_VERSION;

  TQtFrontEnd frontEnd;
  SetUI(&frontEnd);
  frontEnd.CreateWindows();
  SetAccountsLoadedHandler([&frontEnd] { frontEnd.AccountsLoaded(); });
  AccountTable = {Account("Firma", "smtp.example.org", 587, satDefault, "joerg.mueller", "Jörg Müller",
                          "joerg.mueller@example.org"),
                  Account("Privat", "mail.example.net", 25, satSASL, "joerg", "Jörg", "joerg@example.net")};
  SaveAccounts();
  LoadAccounts();
  frontEnd.SetTitles("Velquint", "Velquint - " + versionText);
  FillRequest();
  frontEnd.RequestChanged();
  frontEnd.frmMain()->listboxAttachments->item(0)->setSelected(true);

  bool ok = Save(*frontEnd.frmMain(), out + "/main-window.png");
  ok = Save(*frontEnd.frmAccounts(), out + "/accounts-dialog.png") && ok;
  ok = Save(*frontEnd.frmHelp(), out + "/help-window.png") && ok;
  frontEnd.SetProgressMaximum(120544);
  frontEnd.ShowProgress("Sende ... (48213 Bytes  von 120544 gesendet)", 48213);
  ok = Save(*frontEnd.frmProcess(), out + "/progress-window.png") && ok;

  SetAccountsLoadedHandler(nullptr);
  SetUI(nullptr);
  std::filesystem::remove_all(scratch);
  return ok ? 0 : 1;
}
