#pragma once
// The user's keyring of the system, which keeps secrets under a key (an account and a name):
// on POSIX desktops the Secret Service on the session bus (libsecret); a system with a keyring
// of another kind (the Credential Manager) answers Ready or NoService. Each call is bounded
// to a few seconds, since a bus or service that does not answer would otherwise hold the
// caller for most of a minute; none starts a bus or raises an unlock prompt, which a batch
// run could not answer. The caller decides what a failure means and says so to the user.
#include <optional>
#include <string>

// What asking for the keyring found; only Ready lets secrets be read and stored. NoLibrary:
// the system's keyring library (libsecret) could not be loaded.
enum class TKeyringState { Ready, NoSessionBus, BusNotAnswering, NoService, ServiceNotAnswering, Locked, NoLibrary };

// Whether the keyring answers and is unlocked.
TKeyringState AskSystemKeyring();

struct TKeyringKey {
  std::string account;  // as the caller compares accounts (the keyring compares exactly)
  std::string name;     // which secret of the account
};

enum class TKeyringCall { Done, Failed, TimedOut };

struct TKeyringRead {
  TKeyringCall call = TKeyringCall::Done;
  std::optional<std::string> secret;  // nothing when none is stored or the call failed
};

TKeyringRead ReadKeyringSecret(const TKeyringKey& key);
// Stores the secret under the key, replacing one stored before; label is what the keyring's
// own tools show for it.
TKeyringCall StoreKeyringSecret(const TKeyringKey& key, const std::string& label, const std::string& secret);
// Removes the secret; Done also when there was none.
TKeyringCall DeleteKeyringSecret(const TKeyringKey& key);
