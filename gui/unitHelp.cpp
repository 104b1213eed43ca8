/*
 * Builds the help dialog around a fixed German text. The constructor creates the widgets, joins
 * kHelpLines into the read-only field and derives the window's width from the widest of those same
 * lines. Version text, position and focus are set in FormShow instead, which showEvent calls at
 * every showing, so one dialog object can be opened repeatedly. The OK button ends the dialog
 * through accept.
 */
#include "gui/unitHelp.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/QtText.h"
#include "gui/SlotGuard.h"
#include "gui/WindowLook.h"
#include "run/RunState.h"

namespace {

// One entry per line of the text field; blanks at the line ends belong to the text.
const char* const kHelpLines[] = {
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
    "/P:[Datei_mit_Parametern]",
    "Wird der Parameter /P angegeben, so werden alle Parameter aus der angebenenen ",
    "Parameterdatei ausgelesen. Der Parameter /P kann nur alleine verwendet werden. Ist /P nicht ",
    "angegeben, so werden alle Parameter über die Kommandozeile erwartet. In der Parameterdatei ",
    "muss jeder Parameter in einer eigenen Zeile stehen. ",
    "",
    "/SILENT",
    "Ist dieser Parameter angegeben, werden keine Meldungen vom Programm ausgegeben. Ob der ",
    "Versand der Email erfolgreich war, kann über den ERRORLEVEL festgestellt werden( 0: ",
    "Versand ",
    "erfolgreich; 1: Es ist ein Fehler aufgetreten, Versand nicht erfolgreich)",
    "",
    "/ONEMAILPERRECEIPT",
    "Ist dieser Parameter angegeben, so wird für jeden Empfänger (gilt nur für das MAILTO-Feld)  ",
    "jeweils eine eigene Email versandt und jeder Empfänger sieht nur seine eigene Emailadresse. Ist ",
    "der Parameter nicht angegeben, so wird nur eine gemeinsame Email an alle Empfänger versandt ",
    "(Alle Empfänger können alle anderen Empfängeradressen sehen).",
    "",
    "/A:[Accountname]",
    "Hier wird der Accountname angegeben, der zum Versenden der Email dienen soll. Der Name ",
    "muss mit einem Eintrag aus der Liste der zuvor angelegten Accounts übereinstimmen.",
    "",
    "/S:\"Betreffzeile in Anführungszeichen\"",
    "Hier wird die Betreffzeile angegeben. Der Text der Betreffzeile sollte komplett in ",
    "Anführungszeichen stehen.",
    "",
    "/M:[Datei_mit_Emailinhalt]",
    "Hier wird eine Datei angegeben, in der der Inhalt der zu versendenen Email abgelegt wurde.",
    "",
    "/Y:[text/plain] oder [text/html]",
    "Hierdurch wird festgelegt, ob der Mailtext als reiner ASCII-Text (\"text/plain\") oder als HTML-Text ",
    "(\"text/html\") interpretiert werden soll. Die Angaben müssen ohne ",
    "Anführungszeichen erfolgen.",
    "",
    "/T:[Datei_mit_Empfängerliste]",
    "Hier wird eine Datei angegeben, in der ein oder mehrere Emailempfänger enthalten sind. Die ",
    "Datei kann entweder pro Zeile einen Empfänger beinhalten, oder mehrere Empfänger in einer ",
    "Zeile, dann jedoch durch ein Semikolon voneinander getrennt. Die mit /T: übergebenen ",
    "Empfänger werden in der zu versendenden Email in das MAILTO-Feld eingetragen.",
    "",
    "/C:[Datei_mit_Empfängerliste]",
    "Auch hier kann eine Datei mit einer Empfängerliste übergeben werden. Die mit /C: übergebenen ",
    "Empfänger werden in das CC-Feld der zu versendenden Email übernommen.",
    "",
    "/B:[Datei_mit_Empfängerliste]",
    "Auch hier kann eine Datei mit einer Empfängerliste übergeben werden. Die mit /B: übergebenen ",
    "Empfänger werden in das BCC-Feld der zu versendenden Email übernommen.",
    "",
    "/D:[Dateianhang]",
    "Hier kann eine Datei angegeben werden, in der ein oder mehrere Dateien als Anhang definiert ",
    "wurden. Jede an die Email anzuhängende Datei muss in der Datei in einer eigenen Zeile stehen.",
    "",
    "/LOG",
    "Hierdurch wird im Programmverzeichnis ein Datei LOGFILE.LOG mit detaillierten ",
    "LOG-Informationen zur ggf. erforderlichen Fehlersuche geschrieben.",
    "",
    "Zur automatisierten, parametergesteuerten Versendung einer Email sind mindestens folgende ",
    "Parameter erforderlich:",
    "/A:, /S:, /M:, /T: (und/oder /C: und/oder /B). Fehlt einer der erforderlichen Parameter wird die ",
    "Email nicht automatisch versendet.",
};

// Joins the entries with a line feed between them and none after the last, so an empty entry
// becomes an empty line. The bytes are read as UTF-8, in which an umlaut takes two bytes; the
// width measurement in the constructor has to convert them the same way to measure what is shown.
QString HelpText() {
  QStringList lines;
  for (const char* line : kHelpLines) lines << QString::fromUtf8(line);
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

// The order matters at two points: the field must exist before its font can be measured, and the
// size is fixed last, from that measurement. The widgets are children of the dialog, so Qt deletes
// them with it.
TfrmHelp::TfrmHelp(QWidget* parent) : QDialog(parent) {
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
  // An always visible bar keeps the text area's width constant. If it appeared on demand, it would
  // take its width from the lines after the window had been sized.
  memoHelp->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memoHelp->setPlainText(HelpText());

  cmdOK = new QPushButton("&OK", this);
  cmdOK->setObjectName("cmdOK");
  cmdOK->setMinimumSize(75, 25);
  // Enter presses this button while the dialog is open. The click then runs accept, which hides
  // the dialog and ends a running exec; the object itself stays and can be shown again.
  cmdOK->setDefault(true);
  ConnectGuarded(cmdOK, &QPushButton::clicked, this, [this] { accept(); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lbTitle);
  layout->addWidget(lbVersion);
  // The stretch of 1 gives the field the height that the title, version and button leave over.
  layout->addWidget(memoHelp, 1);
  layout->addWidget(cmdOK, 0, Qt::AlignHCenter);
  // Wide enough that the text's own lines do not wrap again in the font in use.
  int longest = 0;
  // Measured in pixels with the field's own font, because the number of characters says little
  // about the width in a proportional font. An entry added to kHelpLines is therefore taken into
  // account without a change here.
  for (const char* line : kHelpLines)
    longest = std::max(longest, memoHelp->fontMetrics().horizontalAdvance(QString::fromUtf8(line)));
  // The 60 pixels leave room beside the text for margins, frame and scroll bar. A longest line of
  // 600 gives a width of 660; one of 400 would give 460, so the minimum of 477 applies, as it does
  // up to a longest line of 417.
  setFixedSize(std::max(477, longest + 60), 576);
}

// Qt calls this handler directly and not through a connected signal, so ConnectGuarded cannot
// cover it; the explicit Guarded keeps an exception from FormShow out of the event dispatch. The
// base class gets the event first.
void TfrmHelp::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Guarded([this] { FormShow(); });
}

// The version is read at each showing and not in the constructor, so a value assigned to
// versionText after the dialog was built still appears.
void TfrmHelp::FormShow() {
  setWindowTitle("Velquint - Hilfe & Info");
  lbVersion->setText(ToQ(versionText));
  CenterOnScreen(this);
  // The text field was created before the button and accepts focus too, so it could otherwise
  // receive the keyboard first. With the focus here, the space bar closes the window at once.
  cmdOK->setFocus();
}
