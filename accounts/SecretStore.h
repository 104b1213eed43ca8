#pragma once
// Where the secrets of an account (the OAuth tokens, the password where the user chose
// the keyring) are kept: the desktop keyring
// (Secret Service) when one answers, else the account's section of the INI file in the
// scrambled form, protected by the file's 0600 permissions as the passwords are.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "accounts/StoredPassword.h"  // the form of a secret in the INI file
#include "platform/SystemKeyring.h"   // TKeyringState

// Names and values of several secrets of one account.
using TSecretValues = std::vector<std::pair<std::string, std::string>>;

class TSecretStore {
 public:
  virtual ~TSecretStore() = default;
  // The secret, or nothing when none is stored.
  virtual std::optional<std::string> Read(const std::string& account, const std::string& name) = 0;
  // Stores the secret; an empty value removes it. False when it could not be stored.
  virtual bool Write(const std::string& account, const std::string& name, const std::string& value) = 0;
  // Stores secrets that belong together (the tokens of a sign-in): the INI file takes them in
  // one replacement, so that no interruption leaves a mix of old and new. False when any
  // could not be stored.
  virtual bool WriteAll(const std::string& account, const TSecretValues& values);
  // "Schlüsselbund" or "INI-Datei", for the log.
  virtual std::string Where() const = 0;
  // Why a keyring asked for is not part of this store (KeyringProblem); empty when it is,
  // or when none was asked for.
  virtual std::string MissingKeyring() const { return {}; }
  // The INI file notes where the keyring took a secret: true for such a secret.
  virtual bool KeptInKeyring(const std::string& account, const std::string& name) const = 0;
};

// The note the INI file keeps in place of a secret the keyring took. It reads as no secret,
// also to versions that do not know it (a "vqs:" value that is not hexadecimal).
constexpr const char* kSecretInKeyring = "vqs:im-Schluesselbund";

// The name under which the keyring keeps an account's password.
constexpr const char* kKeyringPasswordName = "Password";

// What asking for the keyring found. Only Ready gives a store.
struct TKeyring {
  TKeyringState state = TKeyringState::NoSessionBus;
  std::unique_ptr<TSecretStore> store;
};
// The cause in German for a message, e.g. "Schlüsselbund nicht erreichbar (kein Sitzungsbus, etwa unter cron)".
std::string KeyringProblem(TKeyringState state);

// The INI file at the path.
std::unique_ptr<TSecretStore> MakeIniSecretStore(const std::string& iniPath);
// The keyring when its Secret Service answers on the session bus and it is unlocked; no bus
// is ever started for the asking (a cron job has none) and no unlock prompt is raised.
// Asking and every later read are bounded to a few seconds each, since a bus or service that
// does not answer would otherwise hold the caller for most of a minute per call.
TKeyring OpenKeyring();
// OpenKeyring's store, or nullptr.
std::unique_ptr<TSecretStore> MakeKeyringSecretStore();
// The keyring when one answers, else the INI file (which then names the keyring's problem).
// Reading falls back to the INI file too, and a secret written to the keyring leaves no copy
// in the file.
std::unique_ptr<TSecretStore> OpenSecretStore(const std::string& iniPath);
