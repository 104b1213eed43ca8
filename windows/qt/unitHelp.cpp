#include "windows/qt/unitHelp.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>

#include "app/ParameterKeys.h"
#include "windows/qt/QtText.h"
#include "windows/qt/SlotGuard.h"
#include "windows/qt/WindowLook.h"

namespace {

// One entry per line of the text field; blanks at the line ends belong to the text. The
// parameters' paragraphs come from the key table, between these lines and the closing ones.
const char* const kOpeningLines[] = {
    "Beschreibung:",
    "",
    "Velquint dient zur Versendung von Emails an beliebig viele Empfänger. Der grosse Vorteil ",
    "ist, dass Velquint per Kommandozeile gesteuert werden kann. Hierdurch ist es leicht ",
    "möglich, vordefinierte Emails an eine Liste von Empfänger zu versenden.",
    "",
    "Zunächst muss in Velquint mindestens ein Email-Account eingerichtet und gespeichert ",
    "werden. Die gespeicherten Accounts können dann zum Versenden von Emails verwendet ",
    "werden. Bei der Einrichtung von Emailaccounts werden Informationen über den SMTP-Server, ",
    "den SMTP-Port, den Accountnamen und das Passwort (bei entsprechender Authentifizierung), ",
    "sowie der Name und die Email des Absenders benötigt. Zum Versenden der Email wird eine ",
    "Onlineverbindung zum eingetragenen/ausgewählten Mailserver benötigt.",
    "",
    "Wird Velquint ohne Parameter gestartet, so können alle Informationen über ",
    "- Empfänger (TO:, CC:, BCC)",
    "- Betreffzeile ",
    "- Emailtext",
    "- Dateianhang",
    "- zu verwendender Account ",
    "manuell eingetragen/ausgewählt werden und die Email dann versendet werden.",
    "",
    "",
    "Folgende Parameter sind beim Programmstart möglich:",
};

// After the parameters' paragraphs.
const char* const kClosingLines[] = {
    "Zur automatisierten, parametergesteuerten Versendung einer Email sind mindestens folgende ",
    "Parameter erforderlich:",
    "/A:, /S:, /M:, /T: (und/oder /C: und/oder /B). Fehlt einer der erforderlichen Parameter wird die ",
    "Email nicht automatisch versendet.",
};

QStringList HelpLines() {
  QStringList lines;
  for (const char* line : kOpeningLines) lines << QString::fromUtf8(line);
  for (const TParameterKeyInfo& key : ParameterKeys()) {
    if (key.help.empty()) continue;
    for (const char* line : key.help) lines << QString::fromUtf8(line);
    lines << QString();
  }
  for (const char* line : kClosingLines) lines << QString::fromUtf8(line);
  return lines;
}

}  // namespace

TfrmHelp::TfrmHelp(const TRunContext& run, QWidget* parent) : QDialog(parent), run_(run) {
  setObjectName("frmHelp");
  SetFixedDialogFlags(this);

  lbTitle = new QLabel("Velquint", this);
  lbTitle->setAlignment(Qt::AlignCenter);
  QFont titleFont("Verdana", 20, QFont::Bold);
  lbTitle->setFont(titleFont);
  lbTitle->setFixedHeight(36);

  lbVersion = new QLabel(this);
  lbVersion->setObjectName("lbVersion");
  lbVersion->setAlignment(Qt::AlignCenter);
  lbVersion->setMinimumHeight(19);

  memoHelp = new QPlainTextEdit(this);
  memoHelp->setObjectName("memoHelp");
  memoHelp->setReadOnly(true);
  memoHelp->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  memoHelp->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  const QStringList lines = HelpLines();
  memoHelp->setPlainText(lines.join(QLatin1Char('\n')));

  cmdOK = new QPushButton("&OK", this);
  cmdOK->setObjectName("cmdOK");
  cmdOK->setMinimumSize(75, 25);
  cmdOK->setDefault(true);
  ConnectGuarded(cmdOK, &QPushButton::clicked, this, [this] { accept(); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lbTitle);
  layout->addWidget(lbVersion);
  layout->addWidget(memoHelp, 1);
  layout->addWidget(cmdOK, 0, Qt::AlignHCenter);
  // Wide enough that the text's own lines do not wrap again in the font in use.
  int longest = 0;
  for (const QString& line : lines) longest = std::max(longest, memoHelp->fontMetrics().horizontalAdvance(line));
  setFixedSize(std::max(477, longest + 60), 576);
}

void TfrmHelp::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Guarded([this] { FormShow(); });
}

void TfrmHelp::FormShow() {
  setWindowTitle("Velquint - Hilfe & Info");
  lbVersion->setText(ToQ(run_.versionText));
  CenterOnScreen(this);
  cmdOK->setFocus();
}
