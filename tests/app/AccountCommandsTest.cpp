// Accounts from the command line through the real binary: creation, change, password from
// standard input and from a terminal, the test of an account against real servers, deletion.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "accounts/StoredPassword.h"
#include "tests/support/RunVelquint.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/SmtpTestServer.h"
#include "tests/support/TestPki.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// No keyring answers: the password goes scrambled into the file.
const std::pair<std::string, std::string> kNoKeyring = {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"};

// The exact file CreateFirma() leaves behind. That call names no port, encryption or login method,
// so 587, 2 and satDefault are the values the program fills in, and the section name is in upper
// case. Tests copy this text and patch it with find() and replace() using fixed lengths, so an
// edit here has to keep those fragments and their lengths in step.
const std::string kFirmaSection =
    "[ACCOUNT-FIRMA]\n"
    "SMTPServer=smtp.firma.example\n"
    "SMTPPort=587\n"
    "SMTPEncryption=2\n"
    "SMTPAuthentification=satDefault\n"
    "Username=max\n"
    "Password=\n"
    "SenderRealname=Max Mustermann\n"
    "SenderEmail=max@firma.example\n";

// gtest builds a new fixture object for each test, so each test starts with its own directory.
// Within a test the runs of the binary are separate processes; what one leaves for the next is
// what it wrote below that directory.
class AccountCommands : public testing::Test {
 protected:
  // XDG_CONFIG_HOME is what makes the binary read and write the very file that Ini() reads.
  std::vector<std::pair<std::string, std::string>> Environment() const {
    return {{"XDG_CONFIG_HOME", dir.Path()}, kNoKeyring};
  }

  // Standard input is not a terminal here; two of the refusal cases depend on that.
  TRunResult Run(std::vector<std::string> arguments) {
    return RunVelquint(
        {.arguments = std::move(arguments), .workingDirectory = dir.Path(), .environment = Environment()});
  }

  // The binary with the text as its standard input (a file, not a terminal).
  TRunResult RunWithInput(const std::string& input, std::vector<std::string> arguments) {
    dir.Write("input.txt", input);
    // With "sh -c" the first word after the script becomes $0 and the rest "$@". The binary's path
    // therefore goes in as $0, and quoted "$@" keeps arguments with blanks whole. The exec puts
    // the binary in the shell's place, so the exit code is its own. The relative input.txt is
    // found because the working directory is the scratch directory.
    arguments.insert(arguments.begin(), {"-c", "exec \"$0\" \"$@\" < input.txt", VQ_BINARY_DIR "/velquint"});
    TRunOptions options{
        .arguments = std::move(arguments), .workingDirectory = dir.Path(), .environment = Environment()};
    return RunProgram(options, "/bin/sh");
  }

  std::string Ini() const { return dir.Read("velquint/Velquint.ini"); }

  // Leaves out the port, encryption and login method so that the defaults show in the file, and
  // gives no password. The odd spelling of /sendereMail checks that option names are matched
  // without regard to case.
  TRunResult CreateFirma() {
    return Run({"/SETACCOUNT:Firma", "/SERVER:smtp.firma.example", "/USER:max", "/SENDERNAME:Max Mustermann",
                "/sendereMail:max@firma.example"});
  }

  TScratchDir dir;
};

TEST_F(AccountCommands, CreateChangeListAndDeleteKeepTheDialogsLayout) {
  TRunResult created = CreateFirma();
  ASSERT_EQ(created.exitCode, 0) << created.err;
  EXPECT_THAT(created.out, HasSubstr("Konto \"Firma\" angelegt"));
  EXPECT_THAT(created.out, HasSubstr("velquint /SETPASSWORD:Firma"));
  EXPECT_EQ(Ini(), kFirmaSection) << "no example account beside it";

  // The account was created as "Firma" and is addressed as "firma": the change must hit the
  // existing section and add no second one. Settings not named here keep their values.
  TRunResult changed = Run({"/SETACCOUNT:firma", "/PORT:465", "/ENCRYPTION:SSL", "/AUTH:satSASL"});
  ASSERT_EQ(changed.exitCode, 0) << changed.err;
  std::string expected = kFirmaSection;
  // The replaced fragment is 20 characters long: "587", the line break and "SMTPEncryption=2".
  // /ENCRYPTION:SSL is stored as 1, where the default STARTTLS is 2.
  expected.replace(expected.find("587\nSMTPEncryption=2"), 20, "465\nSMTPEncryption=1");
  expected.replace(expected.find("satDefault"), 10, "satSASL");
  EXPECT_EQ(Ini(), expected);

  // satNone needs no user name, so the account is accepted without /USER. Port and encryption are
  // left to the defaults, which the list below shows as 587 and STARTTLS.
  ASSERT_EQ(Run({"/SETACCOUNT:Zweit", "/SERVER:mail.example", "/AUTH:satNone", "/SENDERNAME:Zwei",
                 "/SENDEREMAIL:z@example.org"})
                .exitCode,
            0);
  TRunResult listed = Run({"/accounts"});
  EXPECT_EQ(listed.exitCode, 0);
  EXPECT_THAT(listed.out, HasSubstr("FIRMA\tsmtp.firma.example:465 SSL/TLS satSASL, Benutzer \"max\""));
  EXPECT_THAT(listed.out, HasSubstr("Kennwort fehlt"));
  EXPECT_THAT(listed.out, HasSubstr("ZWEIT\tmail.example:587 STARTTLS satNone"));

  TRunResult deleted = Run({"/DELETEACCOUNT:Firma"});
  EXPECT_EQ(deleted.exitCode, 0) << deleted.err;
  EXPECT_THAT(Ini(), Not(HasSubstr("FIRMA")));
  EXPECT_THAT(Ini(), HasSubstr("[ACCOUNT-ZWEIT]"));
}

TEST_F(AccountCommands, RefusalsChangeNothingAndSayWhy) {
  ASSERT_EQ(CreateFirma().exitCode, 0);
  const std::string before = Ini();
  // Each case has one reason to be refused: 70000 lies above 65535, a "]" would end the section
  // header early, and /SETACCOUNT without settings wants to ask on a terminal. The cases run one
  // after another on the same file, so the comparison with the first state also ensures that no
  // case starts from what another one changed.
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"/SETACCOUNT:Firma", "/PORT:abc"}, "Der Port \"abc\" ist keine Zahl von 1 bis 65535."},
      {{"/SETACCOUNT:Firma", "/PORT:70000"}, "Der Port \"70000\" ist keine Zahl"},
      {{"/SETACCOUNT:Firma", "/AUTH:plain"}, "Die Anmeldung \"plain\" ist unbekannt"},
      {{"/SETACCOUNT:Firma", "/ENCRYPTION:none"}, "Die Verschlüsselung \"none\" ist unbekannt"},
      {{"/SETACCOUNT:Firma", "/COLOR:blue"}, "Die Angabe \"/COLOR:blue\" ist unbekannt"},
      {{"/SETACCOUNT:Firma", "/SENDEREMAIL:kaputt"}, "Die Absenderadresse \"kaputt\" ist keine gültige"},
      {{"/SETACCOUNT:Neu", "/USER:x"}, "Es ist kein SMTP-Server eingetragen (/SERVER:)."},
      {{"/SETACCOUNT:Fi]rma", "/SERVER:x"}, "Der Kontoname \"Fi]rma\" ist nicht verwendbar"},
      {{"/SETACCOUNT:Firma"}, "die Standardeingabe ist kein Terminal"},
      {{"/TESTACCOUNT:Niemand"}, "Das Konto \"Niemand\" gibt es nicht."},
      {{"/DELETEACCOUNT:Niemand"}, "Das Konto \"Niemand\" gibt es nicht."},
      {{"/SETPASSWORD:Firma"}, "Es wurde kein Kennwort eingegeben"},
      {{"/DELETEACCOUNT:Firma", "/SERVER:x"}, "gehört keine weitere Angabe"},
  };
  for (const Case& c : cases) {
    TRunResult run = Run(c.arguments);
    EXPECT_EQ(run.exitCode, 1) << c.arguments.front();
    EXPECT_THAT(run.err, testing::StartsWith("Velquint: ")) << c.arguments.front();
    EXPECT_THAT(run.err, HasSubstr(c.message)) << c.arguments.front();
    EXPECT_EQ(Ini(), before) << c.arguments.front();
  }
}

TEST_F(AccountCommands, PasswordFromStandardInputIsStoredScrambled) {
  ASSERT_EQ(CreateFirma().exitCode, 0);
  // Only the first line is the password; the second must not get into the stored value.
  TRunResult run = RunWithInput("Geheim 1!\nzweite Zeile\n", {"/SETPASSWORD:firma"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("verschleiert in der INI-Datei gespeichert (kein Schlüsselbund erreichbar)"));
  // The line breaks on both sides pin the whole line, so extra text after the scrambled value
  // would be noticed.
  EXPECT_THAT(Ini(), HasSubstr("\nPassword=" + PasswordToIni("Geheim 1!") + "\n"));
  // The flag is written as 1 even though no keyring answered and the password is in the file.
  EXPECT_THAT(Ini(), HasSubstr("\nPasswordInKeyring=1\n"));
  EXPECT_THAT(Ini(), Not(HasSubstr("Geheim")));
  EXPECT_THAT(Run({"/ACCOUNTS"}).out, HasSubstr("Kennwort in der INI-Datei"));
}

// The binary on a pseudo-terminal: each answer is typed once its question has appeared.
// Returns everything the terminal showed and the exit code.
std::pair<std::string, int> RunOnTerminal(const std::vector<std::string>& arguments,
                                          const std::vector<std::pair<std::string, std::string>>& environment,
                                          const std::vector<std::pair<std::string, std::string>>& dialogue) {
  int master = -1;
  const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (child == 0) {
    // Runs in the child only, so the test process keeps its own environment. The 1 overwrites
    // values that were inherited.
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    // The pointers refer to strings of the caller, which live until execv replaces the process
    // image. execv needs the closing null pointer, and _exit(127) is reached only if it fails.
    std::vector<char*> argv = {const_cast<char*>(VQ_BINARY_DIR "/velquint")};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  std::string shown;
  size_t answered = 0;
  // Offset in the shown text where the search for the next question begins.
  size_t seen = 0;
  for (;;) {
    pollfd ready{master, POLLIN, 0};
    if (::poll(&ready, 1, 30000) != 1) break;  // a hang ends the dialogue; the test then fails
    char buffer[512];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    // On Linux, reading the master fails once the child has closed its side, so an error is the
    // normal end of the dialogue, just like 0.
    if (n <= 0) break;
    shown.append(buffer, static_cast<size_t>(n));
    // Only a question in the output since the last answer counts.
    if (answered < dialogue.size() && shown.find(dialogue[answered].first, seen) != std::string::npos) {
      const std::string line = dialogue[answered].second + "\n";
      if (::write(master, line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
      ++answered;
      // Skips everything shown so far. Otherwise a question that is asked again, or whose words
      // appeared earlier, would be answered before the program is waiting for it.
      seen = shown.size();
    }
  }
  ::close(master);
  // The master is closed before this wait: that hangs up the terminal, so a child still waiting
  // for an answer is not waited for forever.
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child ended by a signal gives -1, which matches no exit code the tests expect.
  return {shown, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST_F(AccountCommands, OnATerminalEverySettingIsAskedAndThePasswordIsNotShown) {
  auto environment = Environment();
  // The child inherits the test process's environment, so HOME has to be turned away from the real
  // home directory as well.
  environment.emplace_back("HOME", dir.Path());
  // The pairs are consumed in order. 99999 is out of range, so the program complains and the next
  // answer goes to that complaint. An empty answer accepts what is offered: the encryption stays
  // at 2, and no line for a password command or OAuth provider appears in the file.
  const auto [shown, code] = RunOnTerminal({"/SETACCOUNT:Firma"}, environment,
                                           {{"SMTP-Server [", "smtp.firma.example"},
                                            {"Port (", "99999"},
                                            {"keine Zahl", "587"},
                                            {"Verschlüsselung", ""},
                                            {"Anmeldung (", "satDefault"},
                                            {"Benutzername [", "max"},
                                            {"Absendername [", "Max Mustermann"},
                                            {"Absenderadresse [", "max@firma.example"},
                                            {"Kennwort-Befehl", ""},
                                            {"OAuth-Anbieter", ""},
                                            {"Kennwort für", "Tipp-Geheim"},
                                            {"Kennwort wiederholen", "Tipp-Geheim"}});
  EXPECT_EQ(code, 0) << shown;
  // A terminal normally echoes what is typed, so this holds only if the program switches the echo
  // off while it reads the password.
  EXPECT_THAT(shown, Not(HasSubstr("Tipp-Geheim")));
  EXPECT_THAT(shown, HasSubstr("Konto \"Firma\" angelegt"));
  std::string expected = kFirmaSection;
  expected.replace(expected.find("Password=\n"), 10, "Password=" + PasswordToIni("Tipp-Geheim") + "\n");
  // The flag is a new key and is therefore appended at the end of the section, while Password
  // keeps its place.
  EXPECT_EQ(Ini(), expected + "PasswordInKeyring=1\n");

  // Two different entries must end in a refusal that leaves the earlier password stored. The
  // common start "neu-" lets one check cover both entries.
  const auto [again, againCode] =
      RunOnTerminal({"/SETPASSWORD:Firma"}, environment, {{"Kennwort für", "neu-1"}, {"wiederholen", "neu-2"}});
  EXPECT_EQ(againCode, 1);
  EXPECT_THAT(again, HasSubstr("Die Wiederholung stimmt nicht mit dem Kennwort überein"));
  EXPECT_THAT(again, Not(HasSubstr("neu-")));
  EXPECT_THAT(Ini(), HasSubstr(PasswordToIni("Tipp-Geheim")));
}

class AccountTestCommand : public AccountCommands {
 protected:
  // Done before each test body, so the trust is in place before a binary is started.
  void SetUp() override { TestPki::Get().TrustInEnvironment(); }

  // Writes the file directly because the port is known only once the server runs. The directory
  // has to be created first, as no earlier run of the program has done so. There is no encryption
  // line, and the tests below show that STARTTLS is used then.
  void WriteAccount(int port, const std::string& password) {
    std::filesystem::create_directories(dir.File("velquint"));
    dir.Write("velquint/Velquint.ini",
              "[ACCOUNT-TEST]\nSMTPServer=localhost\nSMTPPort=" + std::to_string(port) +
                  "\nSMTPAuthentification=satDefault\nUsername=" + SmtpTestServerOptions::kUser +
                  "\nPassword=" + PasswordToIni(password) + "\nSenderRealname=T\nSenderEmail=t@example.org\n");
  }
};

TEST_F(AccountTestCommand, EveryStepSucceedsAndNoMailIsSent) {
  SmtpTestServer server;
  WriteAccount(server.Port(), SmtpTestServerOptions::kPassword);
  TRunResult run = Run({"/TESTACCOUNT:test"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("Verbindung: OK: localhost:" + std::to_string(server.Port())));
  EXPECT_THAT(run.out, HasSubstr("TLS:        OK: STARTTLS, Zertifikat geprüft"));
  EXPECT_THAT(run.out, HasSubstr("Anmeldung:  OK: angemeldet als \"tester\" (satDefault)"));
  EXPECT_THAT(run.out, HasSubstr("Ergebnis: das Konto funktioniert (es wurde keine Mail gesendet)."));
  EXPECT_TRUE(server.Messages().empty());
}

TEST_F(AccountTestCommand, AWrongPasswordFailsTheLoginStep) {
  SmtpTestServer server;
  WriteAccount(server.Port(), "falsch");
  TRunResult run = Run({"/TESTACCOUNT:TEST"});
  EXPECT_EQ(run.exitCode, 1);
  // The steps are reported separately: a refused login must leave the TLS step before it at OK,
  // and the server's own words must reach the user.
  EXPECT_THAT(run.out, HasSubstr("TLS:        OK"));
  EXPECT_THAT(run.out, HasSubstr("Anmeldung:  FEHLER: "));
  EXPECT_THAT(run.out, HasSubstr("Authentication credentials invalid"));
  EXPECT_THAT(run.out, HasSubstr("Ergebnis: das Konto funktioniert so nicht"));
}

TEST_F(AccountTestCommand, AServerWithoutStartTlsFailsTheTlsStepAndGetsNoCredentials) {
  // The server offers AUTH in clear but no STARTTLS, so a client that simply went on could log in
  // unencrypted.
  ScriptedServer server(ServerScript::Happy().ExtensionsBeforeTls({"8BITMIME", "AUTH PLAIN LOGIN"}));
  WriteAccount(server.Port(), SmtpTestServerOptions::kPassword);
  TRunResult run = Run({"/TESTACCOUNT:test"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.out, HasSubstr("Verbindung: OK"));
  EXPECT_THAT(run.out, HasSubstr("TLS:        FEHLER: SSL is not available on this server."));
  // The failed step ends the test of the account: the login is not even listed.
  EXPECT_THAT(run.out, Not(HasSubstr("Anmeldung")));
  // The server's session runs beside the test, so the transcript is compared only after the
  // session has been waited for.
  ASSERT_TRUE(server.WaitForSessions(1));
  // ElementsAre demands exactly these two commands, so an AUTH or any other line in between would
  // fail the test.
  EXPECT_THAT(server.Transcript(), testing::ElementsAre(testing::StartsWith("EHLO "), "QUIT"));
}

}  // namespace
