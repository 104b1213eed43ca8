/*
 * Builds the German usage texts, taking the mail parameters from the key table so that a changed
 * form there shows up here without an edit. Forms joins table entries, SendCall uses it for the
 * shortest sending call, and that call is embedded in the one-line hint, the full help and the
 * console program's explanation. The functions return strings and print nothing.
 */
#include "app/Usage.h"

#include "app/ParameterKeys.h"
#include "platform/ProgramPaths.h"
#include "platform/Version.h"

namespace {

using enum TParameterKey;

// The keys' forms from the key table, separated by blanks; optional ones in brackets.
std::string Forms(std::initializer_list<TParameterKey> keys, bool optional = false) {
  std::string text;
  for (TParameterKey key : keys) {
    // Pass only keys whose row has a usage form; an empty one would leave "[]" or a stray blank in
    // the text.
    const std::string form(KeyInfo(key).usage);
    if (!text.empty()) text += ' ';
    text += optional ? "[" + form + "]" : form;
  }
  return text;
}

// The shortest call that sends a mail.
std::string SendCall() { return "velquint " + Forms({Account, Subject, Message, To}); }

}  // namespace

// The four keys shown each count as one required item in the parameter reader, which needs four
// for a complete call.
std::string UsageLine() { return "Aufruf: " + SendCall(); }

// The account commands and the --help and --version lines are literal text, so changes to those
// calls must be repeated here by hand.
std::string UsageText() {
  // Eleven blanks, the width of "  velquint ", so that the optional keys line up under the first
  // key of the call above.
  const std::string indent = "           ";
  return std::string("Aufruf:\n") +
         "  velquint                      Hauptfenster (braucht eine Anzeige und das Paket velquint-gui)\n" +  //
         "  " + SendCall() + "\n" +                                                                            //
         indent + Forms({CC, BCC, Attachments, ContentType}, true) + "\n" +                                    //
         indent + Forms({OneMailPerRecipient, Parallel, Log, Silent}, true) + "\n" +                           //
         "  velquint " + Forms({ParameterFile}) + " " + Forms({Log, Silent}, true) + "\n" +                    //
         "  velquint " + Forms({Account, OAuthLogin}) + "\n" +                                                 //
         "\n"
         "Konten:\n"
         "  velquint /ACCOUNTS                   alle Konten auflisten\n"
         "  velquint /SETACCOUNT:Name [Angaben]  Konto anlegen oder ändern; ohne Angaben fragt das\n"
         "                                       Programm im Terminal nach jeder Einstellung\n"
         "      Angaben: /SERVER:Host /PORT:Zahl /ENCRYPTION:STARTTLS|SSL /AUTH:satNone|satDefault|satSASL\n"
         "               /USER:Benutzer /SENDERNAME:Name /SENDEREMAIL:Adresse /PASSWORDCOMMAND:Befehl\n"
         "               /OAUTHPROVIDER:0|1|2|3 /OAUTHCLIENTID:ID\n"
         "  velquint /SETPASSWORD:Name           Kennwort setzen (im Terminal verdeckt eingegeben, sonst die\n"
         "                                       erste Zeile der Standardeingabe)\n"
         "  velquint /TESTACCOUNT:Name           Verbindung, TLS und Anmeldung prüfen, ohne Mail\n"
         "  velquint /DELETEACCOUNT:Name         Konto löschen\n"
         "\n"
         "  velquint --help | /?                 diese Übersicht\n"
         "  velquint --version                   die Version\n"
         "\n"
         "Mehr in der Handbuchseite: man velquint\n";
}

// Asks for the version exactly as start-up does for the window title, so both show the same value.
std::string VersionLine() { return "velquint " + GetVersionValue(ProgramFilePath(), 2); }

// Lines are separated by \r, as in the message box texts, whereas UsageText uses \n for the
// terminal.
std::string NoWindowModeText() {
  return "velquintc.exe ist das Programm für die Eingabeaufforderung und öffnet keine Fenster: ohne Parameter "
         "kann es nichts tun. Das Hauptfenster öffnet velquint.exe.\rvelquintc verschickt Mails mit Parametern "
         "im Stapelbetrieb.\r" +
         UsageLine() +
         "\rAlle Aufrufe und das Einrichten der Konten zeigt \"velquintc --help\" in der Eingabeaufforderung.";
}
