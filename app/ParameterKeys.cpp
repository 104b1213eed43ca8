/*
 * Describes every command-line key in one table: its text, where in a line it counts, its short
 * form for the usage line and its help paragraph. KeyInfo uses the enum value directly as the row
 * index, which works only while rows and enum share one order; a check during compilation enforces
 * this. ParameterKeys offers the same rows for going through them all. The data is constant and
 * lives for the whole run, so references to it may be kept.
 */
#include "app/ParameterKeys.h"

#include <algorithm>

namespace {

// The help window's paragraphs; blanks at the line ends belong to the text.
constexpr const char* kParameterFileHelp[] = {
    "/P:[Datei_mit_Parametern]",
    "Wird der Parameter /P angegeben, so werden alle Parameter aus der angebenenen ",
    "Parameterdatei ausgelesen. Der Parameter /P kann nur alleine verwendet werden. Ist /P nicht ",
    "angegeben, so werden alle Parameter über die Kommandozeile erwartet. In der Parameterdatei ",
    "muss jeder Parameter in einer eigenen Zeile stehen. ",
};
// The exit codes are spelled out in this text, so a change to their meaning has to be made here as
// well.
constexpr const char* kSilentHelp[] = {
    "/SILENT",
    "Ist dieser Parameter angegeben, werden keine Meldungen vom Programm ausgegeben. Ob der ",
    "Versand der Email erfolgreich war, kann über den ERRORLEVEL festgestellt werden( 0: ",
    "Versand ",
    "erfolgreich; 1: Es ist ein Fehler aufgetreten, Versand nicht erfolgreich)",
};
// The key is spelled differently from its enum value OneMailPerRecipient. Only the table row ties
// the two together, so renaming one does not carry over to the other.
constexpr const char* kOneMailPerRecipientHelp[] = {
    "/ONEMAILPERRECEIPT",
    "Ist dieser Parameter angegeben, so wird für jeden Empfänger (gilt nur für das MAILTO-Feld)  ",
    "jeweils eine eigene Email versandt und jeder Empfänger sieht nur seine eigene Emailadresse. Ist ",
    "der Parameter nicht angegeben, so wird nur eine gemeinsame Email an alle Empfänger versandt ",
    "(Alle Empfänger können alle anderen Empfängeradressen sehen).",
};
constexpr const char* kAccountHelp[] = {
    "/A:[Accountname]",
    "Hier wird der Accountname angegeben, der zum Versenden der Email dienen soll. Der Name ",
    "muss mit einem Eintrag aus der Liste der zuvor angelegten Accounts übereinstimmen.",
};
constexpr const char* kSubjectHelp[] = {
    "/S:\"Betreffzeile in Anführungszeichen\"",
    "Hier wird die Betreffzeile angegeben. Der Text der Betreffzeile sollte komplett in ",
    "Anführungszeichen stehen.",
};
constexpr const char* kMessageHelp[] = {
    "/M:[Datei_mit_Emailinhalt]",
    "Hier wird eine Datei angegeben, in der der Inhalt der zu versendenen Email abgelegt wurde.",
};
constexpr const char* kContentTypeHelp[] = {
    "/Y:[text/plain] oder [text/html]",
    "Hierdurch wird festgelegt, ob der Mailtext als reiner ASCII-Text (\"text/plain\") oder als HTML-Text ",
    "(\"text/html\") interpretiert werden soll. Die Angaben müssen ohne ",
    "Anführungszeichen erfolgen.",
};
// Describes the list format for recipients: one per line, or several on a line separated by
// semicolons. The texts for /C: and /B: do not repeat it.
constexpr const char* kToHelp[] = {
    "/T:[Datei_mit_Empfängerliste]",
    "Hier wird eine Datei angegeben, in der ein oder mehrere Emailempfänger enthalten sind. Die ",
    "Datei kann entweder pro Zeile einen Empfänger beinhalten, oder mehrere Empfänger in einer ",
    "Zeile, dann jedoch durch ein Semikolon voneinander getrennt. Die mit /T: übergebenen ",
    "Empfänger werden in der zu versendenden Email in das MAILTO-Feld eingetragen.",
};
// Opens with "Auch hier" and so relies on the /T: text standing before it, as the table order has
// it.
constexpr const char* kCCHelp[] = {
    "/C:[Datei_mit_Empfängerliste]",
    "Auch hier kann eine Datei mit einer Empfängerliste übergeben werden. Die mit /C: übergebenen ",
    "Empfänger werden in das CC-Feld der zu versendenden Email übernommen.",
};
// Like the /C: text, this one makes sense only after the description of /T:.
constexpr const char* kBCCHelp[] = {
    "/B:[Datei_mit_Empfängerliste]",
    "Auch hier kann eine Datei mit einer Empfängerliste übergeben werden. Die mit /B: übergebenen ",
    "Empfänger werden in das BCC-Feld der zu versendenden Email übernommen.",
};
// Despite the heading, /D: names a list file with one attachment per line, not the attachment
// itself.
constexpr const char* kAttachmentsHelp[] = {
    "/D:[Dateianhang]",
    "Hier kann eine Datei angegeben werden, in der ein oder mehrere Dateien als Anhang definiert ",
    "wurden. Jede an die Email anzuhängende Datei muss in der Datei in einer eigenen Zeile stehen.",
};
constexpr const char* kLogHelp[] = {
    "/LOG",
    "Hierdurch wird im Programmverzeichnis ein Datei LOGFILE.LOG mit detaillierten ",
    "LOG-Informationen zur ggf. erforderlichen Fehlersuche geschrieben.",
};

// The limit of 100 and the default of 1 are plain words here, whereas ApplyDeliveryParameter takes
// its limit from TDeliverySettings::kMaxMailsInParallel. Whoever changes that constant must change
// this text too. The other delivery keys have neither a usage form nor a help text in the table.
constexpr const char* kParallelHelp[] = {
    "/PARALLEL:n",
    "Nur mit /ONEMAILPERRECEIPT: die Emails werden über n Verbindungen zugleich versendet (Standard 1, ",
    "höchstens 100; in der INI-Datei MailsInParallel). Jede Verbindung nimmt sich den nächsten ",
    "Empfänger der Liste; /MAILSPERMINUTE: begrenzt alle Verbindungen zusammen. Die Anbieter ",
    "begrenzen die Verbindungen je Postfach, z. B. Microsoft 365 auf 3; mehr Verbindungen werden ",
    "dort abgewiesen.",
};

using enum TParameterKey;
using enum TKeyPlace;

// In the order of the enum, which is the help window's order.
constexpr TParameterKeyInfo kKeys[] = {
    {ParameterFile, "/P:", Anywhere, "/p:Parameterdatei", kParameterFileHelp},
    {Silent, "/SILENT", Anywhere, "/SILENT", kSilentHelp},
    {OneMailPerRecipient, "/ONEMAILPERRECEIPT", Anywhere, "/ONEMAILPERRECEIPT", kOneMailPerRecipientHelp},
    {Account, "/A:", Anywhere, "/a:Accountname", kAccountHelp},
    {Subject, "/S:", Anywhere, "/s:\"Betreffzeile\"", kSubjectHelp},
    {Message, "/M:", Anywhere, "/m:Datei_mit_Emailtext", kMessageHelp},
    {ContentType, "/Y:", Anywhere, "/y:text/html", kContentTypeHelp},
    {To, "/T:", Anywhere, "/t:Datei_mit_Empfängerliste", kToHelp},
    {CC, "/C:", Anywhere, "/c:CC-Datei", kCCHelp},
    {BCC, "/B:", Anywhere, "/b:BCC-Datei", kBCCHelp},
    {Attachments, "/D:", Anywhere, "/d:Anhangsliste", kAttachmentsHelp},
    {Log, "/LOG", Anywhere, "/LOG", kLogHelp},
    {MailsPerConnection, "/MAILSPERCONNECTION:", LineStart, "", {}},
    {MailsPerMinute, "/MAILSPERMINUTE:", LineStart, "", {}},
    {RetryCount, "/RETRYCOUNT:", LineStart, "", {}},
    {FailedList, "/FAILEDLIST:", LineStart, "", {}},
    {Pipelining, "/PIPELINING", WholeLine, "", {}},
    {Parallel, "/PARALLEL:", LineStart, "/PARALLEL:n", kParallelHelp},
    {OAuthLogin, "/OAUTHLOGIN", WholeLine, "/OAUTHLOGIN", {}},
};

// Compares the enum value of each row with the row's index. ParameterFile has to be 0 and
// OAuthLogin 18, for instance; if the rows of /T: and /C: were swapped, index 7 would meet the
// value 8 of CC and the result would be false.
constexpr bool InEnumOrder() {
  for (size_t i = 0; i < std::size(kKeys); ++i)
    if (static_cast<size_t>(kKeys[i].key) != i) return false;
  return true;
}
// Stops the build when a row is swapped, doubled or left out in the middle, instead of letting
// KeyInfo return the wrong key at run time. The check goes through the rows and does not know how
// many values the enum has, so a key added at the enum's end must be given its row here by hand.
static_assert(InEnumOrder(), "one row per key, in the order of TParameterKey");

}  // namespace

// A view of the table, not a copy; its rows come in enum order.
std::span<const TParameterKeyInfo> ParameterKeys() { return kKeys; }

// Takes the row by index, without a search or a range check, so the argument must be a real enum
// value with a row. KeyInfo(OAuthLogin) reads row 18, whose text "/OAUTHLOGIN" then appears in the
// sign-in message. Messages that take the key from here keep the spelling that is matched on the
// command line.
const TParameterKeyInfo& KeyInfo(TParameterKey key) { return kKeys[static_cast<size_t>(key)]; }
