/*
 * Keeps account secrets behind one interface, in the INI file alone or in a keyring with the file
 * behind it. OpenSecretStore asks for the keyring and picks the class; without a keyring the file
 * store carries the reason along for MissingKeyring. In the combined store a write goes to the
 * keyring first and then to the file, as a note or as the scrambled value, and a read takes the
 * same order. Both classes bring their file changes to WriteStored.
 */
#include "accounts/SecretStore.h"

#include "accounts/Account.h"
#include "accounts/StoredPassword.h"
#include "platform/AsciiText.h"
#include "platform/IniProfile.h"

namespace {

// Upper-casing makes spellings of an account name that differ only in ASCII case share one
// section.
std::string Section(const std::string& account) { return kAccountSectionPrefix + UpperCaseAscii(account); }

class TIniSecretStore : public TSecretStore {
 public:
  explicit TIniSecretStore(std::string iniPath, std::string missingKeyring = {})
      : iniPath_(std::move(iniPath)), missingKeyring_(std::move(missingKeyring)) {}
  std::optional<std::string> Read(const std::string& account, const std::string& name) override {
    const std::string stored = ReadIniValue(iniPath_, Section(account), name, "");
    // The note has to be caught before decoding: SecretFromIni would turn it into an empty string,
    // and the caller would get a present but empty secret instead of none.
    if (stored.empty() || stored == kSecretInKeyring) return std::nullopt;
    return SecretFromIni(stored);
  }
  bool Write(const std::string& account, const std::string& name, const std::string& value) override {
    return WriteAll(account, {{name, value}});
  }
  bool WriteAll(const std::string& account, const TSecretValues& values) override {
    TSecretValues stored;
    // An empty value stays empty, because WriteStored takes that as a removal. SecretToIni would
    // make the bare marker "vqs:" of it, which would be stored.
    for (const auto& [name, value] : values) stored.emplace_back(name, value.empty() ? "" : SecretToIni(value));
    return WriteStored(account, stored);
  }
  bool KeptInKeyring(const std::string& account, const std::string& name) const override {
    return ReadIniValue(iniPath_, Section(account), name, "") == kSecretInKeyring;
  }
  std::string Where() const override { return "INI-Datei"; }
  std::string MissingKeyring() const override { return missingKeyring_; }

  // Writes the values in their stored form (scrambled, or the note that the keyring has
  // them) with one replacement of the file; removing what is not there leaves it untouched.
  bool WriteStored(const std::string& account, const TSecretValues& stored) const {
    const std::string section = Section(account);
    const TIniSnapshot ini(iniPath_);
    TSecretValues changes;
    for (const auto& [name, value] : stored)
      if (!value.empty() || !ini.Value(section, name, "").empty()) changes.emplace_back(name, value);
    // Having nothing to change counts as success: removing two names that are both absent returns
    // true without a write.
    return changes.empty() || WriteIniValues(iniPath_, section, changes);
  }

 private:
  std::string iniPath_;
  // Empty for the file store inside TKeyringFirstStore and for one made by MakeIniSecretStore;
  // OpenSecretStore passes the reason.
  std::string missingKeyring_;
};

// Reads from the keyring, then from the file (a secret stored while no keyring answered);
// writes to the keyring and leaves only a note of it in the file.
class TKeyringFirstStore : public TSecretStore {
 public:
  TKeyringFirstStore(std::unique_ptr<TSecretStore> keyring, const std::string& iniPath)
      : keyring_(std::move(keyring)), file_(iniPath) {}
  std::optional<std::string> Read(const std::string& account, const std::string& name) override {
    if (auto secret = keyring_->Read(account, name)) return secret;
    // The file's note reads as nothing here, so a secret that the keyring does not return comes
    // out as none and not as the note's text.
    return file_.Read(account, name);
  }
  bool Write(const std::string& account, const std::string& name, const std::string& value) override {
    return WriteAll(account, {{name, value}});
  }
  // What the keyring takes leaves only a note in the file; what it refuses goes to the file;
  // the file is replaced once for all of them.
  bool WriteAll(const std::string& account, const TSecretValues& values) override {
    TSecretValues stored;
    bool keyringTookAll = true;
    for (const auto& [name, value] : values) {
      // Called for an empty value too, so that a removal reaches the keyring as well as the file.
      const bool inKeyring = keyring_->Write(account, name, value);
      keyringTookAll = keyringTookAll && inKeyring;
      const std::string note = inKeyring ? kSecretInKeyring : SecretToIni(value);
      // A removal clears the file's entry whichever answer the keyring gave; a note would claim a
      // secret that is gone.
      stored.emplace_back(name, value.empty() ? "" : note);
    }
    // The file comes first in the expression, so it is written even when the keyring took
    // everything. If that write fails, the result is still true when the keyring holds all values,
    // but false when it refused even one of them.
    return file_.WriteStored(account, stored) || keyringTookAll;
  }
  bool KeptInKeyring(const std::string& account, const std::string& name) const override {
    // Goes by the note in the file and does not ask the keyring.
    return file_.KeptInKeyring(account, name);
  }
  std::string Where() const override { return keyring_->Where(); }
  std::string MissingKeyring() const override { return keyring_->MissingKeyring(); }

 private:
  std::unique_ptr<TSecretStore> keyring_;
  TIniSecretStore file_;
};

}  // namespace

bool TSecretStore::WriteAll(const std::string& account, const TSecretValues& values) {
  bool all = true;
  // Write stands to the left of && so that every value is tried. The other way round, the first
  // failure would skip the rest.
  for (const auto& [name, value] : values) all = Write(account, name, value) && all;
  return all;
}

std::string KeyringProblem(TKeyringState state) {
  switch (state) {
    // Must stay empty: users of MissingKeyring take an empty cause to mean that no keyring is
    // missing.
    case TKeyringState::Ready: return {};
    case TKeyringState::NoSessionBus: return "Schlüsselbund nicht erreichbar (kein Sitzungsbus, etwa unter cron)";
    case TKeyringState::BusNotAnswering: return "Schlüsselbund nicht erreichbar (der Sitzungsbus antwortet nicht)";
    case TKeyringState::NoService: return "Schlüsselbund nicht erreichbar (kein Schlüsselbund-Dienst am Sitzungsbus)";
    case TKeyringState::ServiceNotAnswering:
      return "Schlüsselbund nicht erreichbar (der Schlüsselbund-Dienst antwortet nicht)";
    case TKeyringState::Locked: return "Schlüsselbund gesperrt (bitte in der Sitzung entsperren)";
    case TKeyringState::NoLibrary:
      return "Schlüsselbund nicht nutzbar (Velquint konnte libsecret nicht laden; Abhilfe: das Paket \"libsecret-1-0\" "
             "installieren)";
  }
  return {};
}

std::unique_ptr<TSecretStore> MakeIniSecretStore(const std::string& iniPath) {
  return std::make_unique<TIniSecretStore>(iniPath);
}

std::unique_ptr<TSecretStore> MakeKeyringSecretStore() { return OpenKeyring().store; }

std::unique_ptr<TSecretStore> OpenSecretStore(const std::string& iniPath) {
  TKeyring keyring = OpenKeyring();
  // The pointer decides, not the state; the state only supplies the text when there is no store.
  if (keyring.store) return std::make_unique<TKeyringFirstStore>(std::move(keyring.store), iniPath);
  return std::make_unique<TIniSecretStore>(iniPath, KeyringProblem(keyring.state));
}
