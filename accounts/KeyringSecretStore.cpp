// The keyring side of the secret store: the system's keyring (platform/SystemKeyring.h) under
// the store's rules.
#include "accounts/SecretStore.h"
#include "platform/AsciiText.h"
#include "platform/SystemKeyring.h"

namespace {

// Account names are compared without regard to case, as in the INI file.
TKeyringKey Key(const std::string& account, const std::string& name) { return {UpperCaseAscii(account), name}; }

class TKeyringSecretStore : public TSecretStore {
 public:
  std::optional<std::string> Read(const std::string& account, const std::string& name) override {
    if (silent_) return std::nullopt;
    TKeyringRead read = ReadKeyringSecret(Key(account, name));
    silent_ = read.call == TKeyringCall::TimedOut;
    return std::move(read.secret);
  }

  bool Write(const std::string& account, const std::string& name, const std::string& value) override {
    if (silent_) return false;
    const TKeyringCall call = value.empty()
                                  ? DeleteKeyringSecret(Key(account, name))
                                  : StoreKeyringSecret(Key(account, name), "Velquint " + account + " " + name, value);
    silent_ = call == TKeyringCall::TimedOut;
    return call == TKeyringCall::Done;
  }

  std::string Where() const override { return "Schlüsselbund"; }
  bool KeptInKeyring(const std::string&, const std::string&) const override { return false; }
  std::string MissingKeyring() const override {
    return silent_ ? KeyringProblem(TKeyringState::ServiceNotAnswering) : std::string();
  }

 private:
  bool silent_ = false;  // a call ran out of time: the rest of the run does not wait again
};

}  // namespace

TKeyring OpenKeyring() {
  TKeyring keyring;
  keyring.state = AskSystemKeyring();
  if (keyring.state == TKeyringState::Ready) keyring.store = std::make_unique<TKeyringSecretStore>();
  return keyring;
}
