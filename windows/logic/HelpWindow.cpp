/*
 * Builds the help text and shows it in a window. HelpLines puts the parameters' paragraphs between
 * fixed opening and closing lines, and FormCreate joins the result into one string for the text
 * field. FormShow sets what belongs to each showing: title, version and focus. The run is only
 * read here.
 */
#include "windows/logic/HelpWindow.h"

#include "app/ParameterKeys.h"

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

}  // namespace

std::vector<std::string> HelpLines() {
  std::vector<std::string> lines(std::begin(kOpeningLines), std::end(kOpeningLines));
  for (const TParameterKeyInfo& key : ParameterKeys()) {
    // A key without help text adds nothing, not even the blank line, so no double gap appears. A
    // key with three help lines adds four entries: its own and an empty one that separates it from
    // the next paragraph or from the closing lines.
    if (key.help.empty()) continue;
    lines.insert(lines.end(), key.help.begin(), key.help.end());
    lines.emplace_back();
  }
  lines.insert(lines.end(), std::begin(kClosingLines), std::end(kClosingLines));
  return lines;
}

THelpWindow::THelpWindow(const TRunContext& run, THelpWindowView& view) : run_(run), view_(view) {}

void THelpWindow::FormCreate() {
  const std::vector<std::string> lines = HelpLines();
  std::string text;
  // The break goes in front of each line but the first, so three lines give two breaks and the
  // text does not end in one. Empty entries survive as blank lines.
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i > 0 ? "\n" : "") + lines[i];
  view_.SetText(THelpControl::memoHelp, text);
}

void THelpWindow::FormShow() {
  view_.SetTitle("Velquint - Hilfe & Info");
  view_.SetText(THelpControl::lbVersion, run_.versionText);
  view_.SetFocus(THelpControl::cmdOK);
}

void THelpWindow::Clicked(THelpControl control) {
  // OK is the one control that acts; a click reported for another is ignored.
  if (control == THelpControl::cmdOK) view_.Close();
}
