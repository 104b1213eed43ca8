#include "accounts/AccountStore.h"

#include <optional>
#include <set>

#include "accounts/SecretStore.h"
#include "accounts/StoredPassword.h"
#include "platform/AsciiText.h"
#include "platform/IniProfile.h"

namespace {

constexpr const char* kPasswordInKeyringKey = "PasswordInKeyring";

// The keyring, asked for at most once per load or save and only when an account needs
// it, so that a file of ordinary password accounts never reaches for the session bus.
class TKeyringOnDemand {
 public:
  TSecretStore* Get() {
    if (!asked_) store_ = MakeKeyringSecretStore();
    asked_ = true;
    return store_.get();
  }

 private:
  bool asked_ = false;
  std::unique_ptr<TSecretStore> store_;
};

std::string NameOfSection(const std::string& section) {
  return section.substr(std::string_view(kAccountSectionPrefix).size());
}

// The password the file keeps: none when the keyring took it, else the password itself,
// scrambled as always (also when the keyring was chosen but none answers).
std::string PasswordForFile(const TMailAccount& account, TKeyringOnDemand& keyring) {
  if (!account.PasswordInKeyring) return account.SMTPPass;
  TSecretStore* store = keyring.Get();
  if (store != nullptr && store->Write(account.Accountname, kKeyringPasswordName, account.SMTPPass)) return "";
  return account.SMTPPass;
}

// A section that kept its password in the keyring and is about to give it up (erased, or
// the box unticked) takes the keyring's copy along.
void ForgetKeyringPassword(const TIniFile& ini, const std::string& section, TKeyringOnDemand& keyring) {
  if (TextToInt(ini.Read(section, kPasswordInKeyringKey).value_or("0"), 0) != 1) return;
  if (TSecretStore* store = keyring.Get()) store->Write(NameOfSection(section), kKeyringPasswordName, "");
}

TMailAccount DefaultAccount() {
  TMailAccount account;
  account.Accountname = "DEMO1";
  account.SMTPServer = "smtp.example.invalid";
  account.SMTPPort = 25;
  account.SMTPAuth = satNone;
  account.SMTPUser = "SMTP-BENUTZERNAME";
  account.SMTPPass = "SMTP-PASSWORT";
  account.SenderRealname = "DEIN_REALNAME";
  account.SenderEmail = "absender@example.invalid";
  account.Encryption = 0;
  return account;
}

bool IsAccountSection(const std::string& section) {
  std::string_view prefix = kAccountSectionPrefix;
  return section.size() >= prefix.size() && UpperCaseAscii(section.substr(0, prefix.size())) == prefix;
}

std::string SectionOf(const TMailAccount& account) {
  return kAccountSectionPrefix + UpperCaseAscii(account.Accountname);
}

TMailAccount ReadAccount(const TIniSnapshot& ini, const std::string& section, TKeyringOnDemand& keyring) {
  auto read = [&](const char* key, const char* defaultValue) { return ini.Value(section, key, defaultValue); };
  TMailAccount account;
  account.Accountname = NameOfSection(section);
  account.loadedSection = section;
  account.SMTPServer = read("SMTPServer", "");
  account.SMTPPort = TextToInt(read("SMTPPort", "25"), 25);
  account.SMTPAuth = ParseAuthenticationType(read("SMTPAuthentification", "satNone"));
  account.SMTPUser = read("Username", "");
  account.SMTPPass = PasswordFromIni(read("Password", ""));
  account.SenderRealname = read("SenderRealname", "");
  account.SenderEmail = read("SenderEmail", "");
  account.Encryption = TextToInt(read("SMTPEncryption", "0"), 0);
  TOAuthSettings& oauth = account.OAuth;
  oauth.provider = ParseOAuthProvider(TextToInt(read("OAuthProvider", "0"), 0));
  oauth.flow = TextToInt(read("OAuthFlow", "0"), 0) == ofClientCredentials ? ofClientCredentials : ofDelegated;
  oauth.clientId = read("OAuthClientID", "");
  oauth.clientSecret = PasswordFromIni(read("OAuthClientSecret", ""));
  oauth.tenant = read("OAuthTenant", "");
  oauth.authorizeUrl = read("OAuthAuthorizeURL", "");
  oauth.tokenUrl = read("OAuthTokenURL", "");
  oauth.deviceUrl = read("OAuthDeviceURL", "");
  oauth.scope = read("OAuthScope", "");
  account.PasswordCommand = read("PasswordCommand", "");
  account.PasswordInKeyring = TextToInt(read(kPasswordInKeyringKey, "0"), 0) == 1;
  // A password the file keeps (saved while no keyring answered) is the newer one.
  if (account.PasswordInKeyring && account.SMTPPass.empty()) {
    if (TSecretStore* store = keyring.Get())
      account.SMTPPass = store->Read(account.Accountname, kKeyringPasswordName).value_or("");
  }
  return account;
}

// A value the file cannot hold (a line break, say) is left out, the others are written.
void WriteAccount(TIniFile& ini, const TMailAccount& account, TKeyringOnDemand& keyring) {
  const std::string section = SectionOf(account);
  if (!account.PasswordInKeyring) ForgetKeyringPassword(ini, section, keyring);
  auto write = [&](const char* key, const std::string& value) {
    if (TIniFile::CanStore(section, key, value)) ini.Write(section, key, value);
  };
  write("SMTPServer", account.SMTPServer);
  write("SMTPPort", std::to_string(account.SMTPPort));
  write("SMTPEncryption", std::to_string(account.Encryption));
  write("SMTPAuthentification", AuthenticationTypeName(account.SMTPAuth));
  write("Username", account.SMTPUser);
  write("Password", PasswordToIni(PasswordForFile(account, keyring)));
  write("SenderRealname", account.SenderRealname);
  write("SenderEmail", account.SenderEmail);
  // The newer keys follow the eight older ones, and only where they mean something (or
  // held something before), so that the file of a password account stays as it was.
  auto writeIfUsed = [&](const char* key, const std::string& value) {
    if (!value.empty() || !ini.Read(section, key).value_or("").empty()) write(key, value);
  };
  const TOAuthSettings& oauth = account.OAuth;
  const bool usesOAuth = oauth.provider != okpNone;
  writeIfUsed("OAuthProvider", usesOAuth ? std::to_string(oauth.provider) : "");
  writeIfUsed("OAuthFlow", oauth.flow != ofDelegated ? std::to_string(oauth.flow) : "");
  writeIfUsed("OAuthClientID", oauth.clientId);
  writeIfUsed("OAuthClientSecret", oauth.clientSecret.empty() ? "" : PasswordToIni(oauth.clientSecret));
  writeIfUsed("OAuthTenant", oauth.tenant);
  writeIfUsed("OAuthAuthorizeURL", oauth.authorizeUrl);
  writeIfUsed("OAuthTokenURL", oauth.tokenUrl);
  writeIfUsed("OAuthDeviceURL", oauth.deviceUrl);
  writeIfUsed("OAuthScope", oauth.scope);
  writeIfUsed("PasswordCommand", account.PasswordCommand);
  writeIfUsed(kPasswordInKeyringKey, account.PasswordInKeyring ? "1" : "");
}

// The sections the records now write to, in upper case.
std::set<std::string> TargetSections(const TAccountTable& accounts) {
  std::set<std::string> sections;
  for (const TMailAccount& account : accounts) sections.insert(SectionOf(account));
  return sections;
}

void NotifyLoaded(const TAccountStore& store) {
  if (store.loaded) store.loaded();
}

void ReadAccounts(TAccountStore& store, const TIniSnapshot& ini) {
  store.accounts.clear();
  TKeyringOnDemand keyring;
  for (const std::string& section : ini.SectionNames()) {
    if (IsAccountSection(section)) store.accounts.push_back(ReadAccount(ini, section, keyring));
  }
  NotifyLoaded(store);
}

}  // namespace

std::string AuthenticationTypeName(TVqSMTPAuthenticationType type) {
  switch (type) {
    case satDefault: return "satDefault";
    case satSASL: return "satSASL";
    default: return "satNone";
  }
}

TVqSMTPAuthenticationType ParseAuthenticationType(const std::string& value) {
  std::string upper = UpperCaseAscii(value);
  if (upper == "SATDEFAULT" || upper == "LOGIN" || upper == "ATLOGIN") return satDefault;
  if (upper == "SATSASL") return satSASL;
  return satNone;
}

void SaveAccounts(TAccountStore& store) {
  TKeyringOnDemand keyring;
  // The whole list in one replacement of the file: replacing it for every value made saving
  // a long list take minutes, and an interruption could leave half a list.
  EditIniFile(store.iniPath, [&](TIniFile& ini) {
    for (const TMailAccount& account : store.accounts) WriteAccount(ini, account, keyring);
    // Old sections go only after every record is written, and never one a record now uses
    // (two accounts may have swapped names).
    const std::set<std::string> targets = TargetSections(store.accounts);
    for (const TMailAccount& account : store.accounts) {
      if (!account.loadedSection.empty() && !targets.contains(UpperCaseAscii(account.loadedSection))) {
        ForgetKeyringPassword(ini, account.loadedSection, keyring);
        ini.EraseSection(account.loadedSection);
      }
    }
    return true;
  });
  for (TMailAccount& account : store.accounts) account.loadedSection = SectionOf(account);
}

void DeleteAccount(const TAccountStore& store, const std::string& name) {
  const std::string section = kAccountSectionPrefix + name;
  TKeyringOnDemand keyring;
  EditIniFile(store.iniPath, [&](TIniFile& ini) {
    ForgetKeyringPassword(ini, section, keyring);
    return ini.EraseSection(section);
  });
}

void LoadAccounts(TAccountStore& store) {
  // One reading of the file for the whole list: reading it for every value made a long
  // list take minutes, and could mix two states of a file changed meanwhile.
  std::optional<TIniSnapshot> ini(std::in_place, store.iniPath);
  std::vector<std::string> sections = ini->SectionNames();
  if (sections.empty()) {
    store.accounts = {DefaultAccount()};
    SaveAccounts(store);
    ini.emplace(store.iniPath);
    sections = ini->SectionNames();
    if (sections.empty()) {
      // The file cannot be written: keep the default account for this run.
      store.accounts.front().loadedSection.clear();
      NotifyLoaded(store);
      return;
    }
  }
  ReadAccounts(store, *ini);
}

void LoadStoredAccounts(TAccountStore& store) { ReadAccounts(store, TIniSnapshot(store.iniPath)); }
