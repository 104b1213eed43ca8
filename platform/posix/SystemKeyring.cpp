// The keyring through libsecret, loaded with its module when a session bus is there to ask:
// an account that keeps nothing in the keyring, and a run without a session, never map
// libsecret and GLib.
#include "platform/SystemKeyring.h"

#include <cstdlib>

#include "platform/ModulePlaces.h"
#include "platform/posix/KeyringModule.h"
#include "platform/posix/OptionalLibrary.h"

namespace {

constexpr TOptionalLibrary kLibsecret = {"libvelquint-keyring.so", kKeyringModuleTable, "libsecret", "libsecret-1-0"};

// Loaded once for the process, or found missing once; null then.
const TKeyringModule* Libsecret() {
  static const TLibraryTable<TKeyringModule> libsecret = LoadLibraryTable<TKeyringModule>(kLibsecret, ModuleFolders());
  return libsecret.table;
}

}  // namespace

TKeyringState AskSystemKeyring() {
  // Without a session bus there is no keyring to ask, and none may be started for it
  // (D-Bus would try to launch one under X11).
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address == nullptr || *address == '\0') return TKeyringState::NoSessionBus;
  const TKeyringModule* libsecret = Libsecret();
  return libsecret != nullptr ? libsecret->ask(address) : TKeyringState::NoLibrary;
}

TKeyringRead ReadKeyringSecret(const TKeyringKey& key) {
  const TKeyringModule* libsecret = Libsecret();
  return libsecret != nullptr ? libsecret->read(key) : TKeyringRead{.call = TKeyringCall::Failed, .secret = {}};
}

TKeyringCall StoreKeyringSecret(const TKeyringKey& key, const std::string& label, const std::string& secret) {
  const TKeyringModule* libsecret = Libsecret();
  return libsecret != nullptr ? libsecret->store(key, label, secret) : TKeyringCall::Failed;
}

TKeyringCall DeleteKeyringSecret(const TKeyringKey& key) {
  const TKeyringModule* libsecret = Libsecret();
  return libsecret != nullptr ? libsecret->remove(key) : TKeyringCall::Failed;
}
