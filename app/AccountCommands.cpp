/*
 * Lists, creates, changes, tests and deletes accounts from the command line. RunAccountCommand
 * finds the command in the first parameter, prepares a run context and passes control to one
 * handler, which loads the accounts before it looks one up. Changes are made in the loaded store
 * and reach the disk through SaveAccounts or DeleteAccount, so input refused earlier leaves the
 * file as it was. The result is 0 for success and 1 for failure. RunAccountCommand may be called
 * only after IsAccountCommand has returned true for the same parameters, because it uses the
 * command found without a further test.
 */
#include "app/AccountCommands.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "accounts/AccountStore.h"
#include "accounts/ConnectionSecurity.h"
#include "app/AccountCheck.h"
#include "app/AccountSettings.h"
#include "app/StartUp.h"
#include "app/Usage.h"
#include "platform/AsciiText.h"
#include "platform/IniProfile.h"
#include "platform/ProgramPaths.h"
#include "platform/Terminal.h"
#include "platform/UserInterface.h"

namespace {

constexpr const char* kCaption = "Velquint";

enum class TCommand { List, Set, Password, Test, Delete };

struct TCommandKey {
  std::string_view key;
  TCommand command;
  bool takesName;
};
// Keys are in upper case because CommandOf compares them with the upper-cased parameter. A key
// that takes a name includes the colon, so "/SETACCOUNT" alone matches nothing. No key is the
// beginning of another, which leaves their order free.
constexpr TCommandKey kCommands[] = {{"/ACCOUNTS", TCommand::List, false},
                                     {"/SETACCOUNT:", TCommand::Set, true},
                                     {"/SETPASSWORD:", TCommand::Password, true},
                                     {"/TESTACCOUNT:", TCommand::Test, true},
                                     {"/DELETEACCOUNT:", TCommand::Delete, true}};

// A key with a name has to stand at the start of the parameter, a key without one has to be the
// whole of it: "/setaccount:Privat" and "/accounts" match, "/accountsx" does not. The pointer
// leads into the constant table and stays valid.
const TCommandKey* CommandOf(const std::string& parameter) {
  const std::string upper = UpperCaseAscii(parameter);
  for (const TCommandKey& command : kCommands) {
    if (command.takesName ? upper.rfind(command.key, 0) == 0 : upper == command.key) return &command;
  }
  return nullptr;
}

// Shows the text and returns the failure code, so that a handler can leave with "return
// Fail(...)".
int Fail(const std::string& text) {
  UserInterface().ShowMessageBox(text, kCaption);
  return 1;
}

// The pointer leads into store.accounts and is valid only until that vector is reloaded, grows or
// loses an element.
TMailAccount* FindAccount(TAccountStore& store, const std::string& name) {
  const int index = AccountIndexOf(store.accounts, name);
  return index < 0 ? nullptr : &store.accounts[static_cast<size_t>(index)];
}

int NotFound(const std::string& name) {
  return Fail("Das Konto \"" + name + "\" gibt es nicht. Die Konten zeigt: velquint /ACCOUNTS");
}

// A section name in the INI file ends at "]" and at the line end.
bool UsableName(const std::string& name) {
  // The comparison alone would let an empty name pass, since it equals its trimmed form.
  if (TrimText(name).empty() || name != TrimText(name)) return false;
  for (unsigned char c : name) {
    if (c < 0x20 || c == ']' || c == '[') return false;
  }
  return true;
}

// The order is that of the login: OAuth before any password, and a command before a stored
// password, as in TRunCredentials::FetchPassword. A stored password is therefore not mentioned
// when a command is set.
std::string PasswordState(const TAccountStore& store, const TMailAccount& account) {
  if (account.OAuth.provider != okpNone) return "OAuth (" + OAuthProviderName(account.OAuth.provider) + ")";
  if (account.SMTPAuth == satNone) return "keine Anmeldung";
  if (!account.PasswordCommand.empty()) return "Kennwort aus Befehl";
  if (account.SMTPPass.empty()) return "Kennwort fehlt";
  // PasswordInKeyring alone does not settle the place, since SetPassword sets it before the save
  // shows whether a keyring takes the password. The file's entry has to be empty as well.
  const bool inKeyring =
      account.PasswordInKeyring && ReadIniValue(store.iniPath, account.loadedSection, "Password", "").empty();
  return inKeyring ? "Kennwort im Schlüsselbund" : "Kennwort in der INI-Datei";
}

int ListAccounts(TAccountStore& store) {
  LoadStoredAccounts(store);
  if (store.accounts.empty()) {
    std::printf("Keine Konten in %s. Ein Konto legt an: velquint /SETACCOUNT:Name\n", store.iniPath.c_str());
    return 0;
  }
  for (const TMailAccount& account : store.accounts) {
    std::printf("%s\t%s:%d %s %s, Benutzer \"%s\", Absender \"%s\" <%s>, %s\n", account.Accountname.c_str(),
                account.SMTPServer.c_str(), account.SMTPPort, EncryptionName(account).c_str(),
                AuthenticationTypeName(account.SMTPAuth).c_str(), account.SMTPUser.c_str(),
                account.SenderRealname.c_str(), account.SenderEmail.c_str(), PasswordState(store, account).c_str());
  }
  return 0;
}

// Asks for the password twice without showing it; empty when the input ended or was empty.
std::optional<std::string> AskPassword(const std::string& name, bool mayKeep) {
  std::optional<std::string> password =
      ReadSecretLine("Kennwort für \"" + name + "\"" + (mayKeep ? " (leer: unverändert)" : "") + ": ");
  // An empty answer is returned as a present, empty string and needs no repetition. AskSettings
  // takes it as "keep", but a missing value as the end of the whole dialogue.
  if (!password || password->empty()) return password;
  // Compares with the optional itself, so input that ends at the repetition counts as a mismatch.
  if (ReadSecretLine("Kennwort wiederholen: ") != password) {
    Fail("Die Wiederholung stimmt nicht mit dem Kennwort überein; nichts wurde geändert.");
    return std::nullopt;
  }
  return password;
}

// Every setting the account can use, asked on the terminal; Enter keeps the shown value.
bool AskSettings(TMailAccount& account, bool isNew) {
  for (const TAccountSetting& setting : AccountSettings()) {
    // Asked of the account as the earlier answers have left it, so an answer can add or drop later
    // questions; the order of AccountSettings matters.
    if (!setting.asked(account)) continue;
    // Repeats one question until the answer is empty or apply has no objection; the end of the
    // input gives up the whole dialogue.
    for (;;) {
      std::fprintf(stderr, "%s [%s]: ", setting.prompt.c_str(), setting.shown(account).c_str());
      const std::optional<std::string> answer = ReadInputLine();
      if (!answer) return false;
      const std::string value = TrimText(*answer);
      if (value.empty()) break;
      const std::string problem = setting.apply(account, value);
      if (problem.empty()) break;
      std::fprintf(stderr, "%s\n", problem.c_str());
    }
  }
  // Worked out after the questions, because the answers may have changed the kind of login.
  const bool passwordLogin =
      account.SMTPAuth != satNone && account.OAuth.provider == okpNone && account.PasswordCommand.empty();
  if (!passwordLogin) return true;
  const std::optional<std::string> password = AskPassword(account.Accountname, !isNew);
  if (!password) return false;
  // Enter keeps the password of an existing account. A new one stays without, and SetAccount then
  // points to /SETPASSWORD.
  if (!password->empty()) {
    account.SMTPPass = *password;
    account.PasswordInKeyring = true;
  }
  return true;
}

// A new account starts with the usual submission port and a password login.
TMailAccount NewAccount(const std::string& name) {
  TMailAccount account;
  account.Accountname = name;
  // Port and encryption come from the same choice, so that the two fit together.
  account.SMTPPort = StartTlsChoice().usualPort;
  account.SMTPAuth = satDefault;
  account.Encryption = StartTlsChoice().stored;
  return account;
}

int SetAccount(TAccountStore& store, const std::string& name, const std::vector<std::string>& settings) {
  if (!UsableName(name)) {
    return Fail("Der Kontoname \"" + name +
                "\" ist nicht verwendbar: er darf nicht leer sein, nicht mit Leerzeichen beginnen oder enden und "
                "keine eckigen Klammern enthalten.");
  }
  LoadStoredAccounts(store);
  TMailAccount* found = FindAccount(store, name);
  const bool isNew = found == nullptr;
  // A copy, so that every refusal below returns with the loaded entry unchanged.
  TMailAccount account = isNew ? NewAccount(name) : *found;
  for (const std::string& parameter : settings) {
    const TAccountSetting* setting = SettingOfParameter(parameter);
    if (setting == nullptr) {
      return Fail("Die Angabe \"" + parameter + "\" ist unbekannt; nichts wurde geändert.\r" + UsageLine());
    }
    // Settings are applied from left to right, a later one on top of the earlier. Cutting off the
    // key leaves the value as typed: for a key "/SERVER:", "/SERVER:smtp.example.org" gives
    // "smtp.example.org".
    const std::string problem = setting->apply(account, parameter.substr(std::string_view(setting->key).size()));
    if (!problem.empty()) return Fail(problem + " Nichts wurde geändert.");
  }
  if (settings.empty()) {
    // Without this test, lines from a pipe would be taken as answers to the questions.
    if (!InputIsTerminal()) {
      return Fail(
          "Ohne Angaben fragt /SETACCOUNT im Terminal nach den Einstellungen; die Standardeingabe ist "
          "kein Terminal. Die Einstellungen als Parameter angeben, etwa /SERVER:smtp.example.org.");
    }
    if (!AskSettings(account, isNew)) return Fail("Die Eingabe endete vorzeitig; nichts wurde geändert.");
  }
  // Checked once on the finished copy, for parameters and dialogue alike; in between, the settings
  // need not fit together yet.
  if (const std::string problem = AccountProblem(account); !problem.empty()) {
    return Fail(problem + " Das Konto \"" + name + "\" wurde nicht gespeichert.");
  }
  // The pointer found is still valid, as nothing has changed the vector since the search. The
  // vector grows only in the branch where it is null.
  if (isNew) {
    store.accounts.push_back(account);
  } else {
    *found = account;
  }
  SaveAccounts(store);
  std::printf("Konto \"%s\" %s in %s.\n", name.c_str(), isNew ? "angelegt" : "geändert", store.iniPath.c_str());
  // Looks at the final settings, so a password login created by parameters without a password gets
  // the hint, while an OAuth account does not.
  const bool needsPassword = account.SMTPAuth != satNone && account.OAuth.provider == okpNone &&
                             account.PasswordCommand.empty() && account.SMTPPass.empty();
  if (needsPassword) std::printf("Noch das Kennwort setzen: velquint /SETPASSWORD:%s\n", name.c_str());
  return 0;
}

int SetPassword(TAccountStore& store, const std::string& name) {
  LoadStoredAccounts(store);
  TMailAccount* account = FindAccount(store, name);
  if (account == nullptr) return NotFound(name);
  std::optional<std::string> password;
  if (InputIsTerminal()) {
    password = AskPassword(account->Accountname, false);
    // Leaves without a message of its own, because after a mismatch AskPassword has already shown
    // one.
    if (!password) return 1;
  } else {
    // From a pipe or a file a single line is taken, without prompt or repetition, so that a script
    // can set the password.
    password = ReadInputLine();
  }
  // Catches an empty line from either source, and piped input that ended before a line came.
  if (!password || password->empty()) return Fail("Es wurde kein Kennwort eingegeben; nichts wurde geändert.");
  account->SMTPPass = *password;
  account->PasswordInKeyring = true;
  SaveAccounts(store);
  // Read after the save, because PasswordInKeyring is true in both cases and only the file shows
  // where the password went.
  const bool inFile = !ReadIniValue(store.iniPath, account->loadedSection, "Password", "").empty();
  std::printf("Kennwort für \"%s\" %s.\n", account->Accountname.c_str(),
              inFile ? "verschleiert in der INI-Datei gespeichert (kein Schlüsselbund erreichbar)"
                     : "im Schlüsselbund gespeichert");
  return 0;
}

int DeleteNamedAccount(TAccountStore& store, const std::string& name) {
  LoadStoredAccounts(store);
  const TMailAccount* account = FindAccount(store, name);
  if (account == nullptr) return NotFound(name);
  // Copied before the deletion, since the pointer leads into the list that DeleteAccount changes.
  // The message also shows the name as stored, not as typed.
  const std::string stored = account->Accountname;
  DeleteAccount(store, stored);
  std::printf("Konto \"%s\" gelöscht.\n", stored.c_str());
  return 0;
}

// Takes the whole run, not just its store, because CheckAccount needs the INI path and the
// time-outs too.
int TestNamedAccount(TRunContext& run, const std::string& name) {
  LoadStoredAccounts(run.store);
  const TMailAccount* account = FindAccount(run.store, name);
  if (account == nullptr) return NotFound(name);
  return CheckAccount(run, *account) ? 0 : 1;
}

}  // namespace

bool IsAccountCommand(const std::vector<std::string>& parameters) {
  return !parameters.empty() && CommandOf(parameters.front()) != nullptr;
}

int RunAccountCommand(const std::vector<std::string>& parameters) {
  const TCommandKey* command = CommandOf(parameters.front());
  // Cut from the parameter as typed, not from its upper-cased form, so "/setaccount:Privat" gives
  // "Privat". For /ACCOUNTS the name is empty.
  const std::string name = parameters.front().substr(command->key.size());
  const std::vector<std::string> rest(parameters.begin() + 1, parameters.end());
  // Only /SETACCOUNT takes further parameters. For the others a stray one is refused before the
  // run is set up, so that nothing is deleted or changed on a mistyped command.
  if (command->command != TCommand::Set && !rest.empty()) {
    return Fail("Zu " + std::string(command->key) + " gehört keine weitere Angabe: \"" + rest.front() + "\".");
  }
  TRunContext run;
  FormCreate(run);
  switch (command->command) {
    case TCommand::List: return ListAccounts(run.store);
    case TCommand::Set: return SetAccount(run.store, name, rest);
    case TCommand::Password: return SetPassword(run.store, name);
    case TCommand::Test: return TestNamedAccount(run, name);
    case TCommand::Delete: return DeleteNamedAccount(run.store, name);
  }
  // No command in the table gets here, as each case returns.
  return 1;
}
