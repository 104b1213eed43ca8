#include "app/Usage.h"

#include "platform/ProgramPaths.h"
#include "platform/Version.h"

namespace {

constexpr const char* kSendCall =
    "velquint /a:Accountname /s:\"Betreffzeile\" /m:Datei_mit_Emailtext /t:Datei_mit_Empfängerliste";

}  // namespace

std::string UsageLine() { return std::string("Aufruf: ") + kSendCall; }

std::string UsageText() {
  return std::string("Aufruf:\n") +
         "  velquint                      Hauptfenster (braucht eine Anzeige und das Paket velquint-gui)\n"
         "  " +
         kSendCall +
         "\n"
         "           [/c:CC-Datei] [/b:BCC-Datei] [/d:Anhangsliste] [/y:text/html]\n"
         "           [/ONEMAILPERRECEIPT] [/LOG] [/SILENT]\n"
         "  velquint /p:Parameterdatei [/LOG] [/SILENT]\n"
         "  velquint /a:Accountname /OAUTHLOGIN\n"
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

std::string VersionLine() { return "velquint " + GetVersionValue(ProgramFilePath(), 2); }
