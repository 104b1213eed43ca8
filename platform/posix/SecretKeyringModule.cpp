// libvelquint-keyring.so: the keyring through libsecret, with the Secret Service asked over a
// private bus connection first so that the answer, and its absence, come within a bound.
#include <gio/gio.h>
#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/posix/KeyringModule.h"

namespace {

// A silent bus or service holds a D-Bus call for its default of 25 s, and libsecret makes
// two in a row; a few seconds are ample for a service that works.
constexpr std::chrono::milliseconds kKeyringLimit{4000};
constexpr const char* kServiceName = "org.freedesktop.secrets";

const SecretSchema* Schema() {
  static const SecretSchema schema = {"org.velquint.Secret",
                                      SECRET_SCHEMA_NONE,
                                      {{"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"name", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

// A cancellable that cancels itself when the limit passes: libsecret's and GDBus's blocking
// calls take no time limit of their own, but all of them give up once cancelled.
class TCancelAfter {
 public:
  explicit TCancelAfter(std::chrono::milliseconds limit)
      : cancellable_(g_cancellable_new()), watcher_([this, limit] {
          std::unique_lock lock(mutex_);
          if (!finished_.wait_for(lock, limit, [this] { return done_; })) g_cancellable_cancel(cancellable_);
        }) {}
  ~TCancelAfter() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    finished_.notify_one();
    watcher_.join();
    g_object_unref(cancellable_);
  }
  TCancelAfter(const TCancelAfter&) = delete;
  TCancelAfter& operator=(const TCancelAfter&) = delete;

  GCancellable* Get() const { return cancellable_; }
  bool Passed() const { return g_cancellable_is_cancelled(cancellable_) == TRUE; }

 private:
  GCancellable* cancellable_;
  std::mutex mutex_;
  std::condition_variable finished_;
  bool done_ = false;
  std::thread watcher_;  // last: it uses the members above
};

class TGError {
 public:
  ~TGError() {
    if (error_ != nullptr) g_error_free(error_);
  }
  GError** Out() { return &error_; }
  bool Set() const { return error_ != nullptr; }
  bool Is(GQuark domain, int code) const { return g_error_matches(error_, domain, code) == TRUE; }

 private:
  GError* error_ = nullptr;
};

// Runs one libsecret call under the time limit.
template <class Call>
TKeyringCall Bounded(Call call) {
  TCancelAfter limit(kKeyringLimit);
  TGError error;
  call(limit.Get(), error.Out());
  if (limit.Passed()) return TKeyringCall::TimedOut;
  return error.Set() ? TKeyringCall::Failed : TKeyringCall::Done;
}

// Whether the service owning the name answers, and whether the collection it stores into
// is unlocked (reading a locked one would raise an unlock prompt, which a batch run cannot
// answer).
TKeyringState AskService(GDBusConnection* bus, const TCancelAfter& limit) {
  const int callLimitMs = static_cast<int>(kKeyringLimit.count());
  TGError pingError;
  GVariant* pong =
      g_dbus_connection_call_sync(bus, kServiceName, "/org/freedesktop/secrets", "org.freedesktop.DBus.Peer", "Ping",
                                  nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, callLimitMs, limit.Get(), pingError.Out());
  if (pong == nullptr) {
    if (pingError.Is(G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
        pingError.Is(G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER))
      return TKeyringState::NoService;
    return TKeyringState::ServiceNotAnswering;
  }
  g_variant_unref(pong);

  TGError lockError;
  GVariant* locked = g_dbus_connection_call_sync(
      bus, kServiceName, "/org/freedesktop/secrets/aliases/default", "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NONE, callLimitMs, limit.Get(), lockError.Out());
  // No default collection yet: the first write creates it.
  if (locked == nullptr) return limit.Passed() ? TKeyringState::ServiceNotAnswering : TKeyringState::Ready;
  GVariant* value = nullptr;
  g_variant_get(locked, "(v)", &value);
  const bool isLocked = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
  g_variant_unref(value);
  g_variant_unref(locked);
  return isLocked ? TKeyringState::Locked : TKeyringState::Ready;
}

TKeyringState Ask(const std::string& busAddress) {
  TCancelAfter limit(kKeyringLimit);
  TGError error;
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      busAddress.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, limit.Get(), error.Out());
  if (bus == nullptr) return TKeyringState::BusNotAnswering;
  const TKeyringState state = AskService(bus, limit);
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
  return state;
}

TKeyringRead Read(const TKeyringKey& key) {
  TKeyringRead read;
  gchar* secret = nullptr;
  read.call = Bounded([&](GCancellable* cancel, GError** error) {
    secret = secret_password_lookup_sync(Schema(), cancel, error, "account", key.account.c_str(), "name",
                                         key.name.c_str(), nullptr);
  });
  if (secret != nullptr) {
    read.secret = secret;
    secret_password_free(secret);
  }
  return read;
}

TKeyringCall Store(const TKeyringKey& key, const std::string& label, const std::string& secret) {
  return Bounded([&](GCancellable* cancel, GError** error) {
    secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), cancel, error,
                               "account", key.account.c_str(), "name", key.name.c_str(), nullptr);
  });
}

TKeyringCall Remove(const TKeyringKey& key) {
  return Bounded([&](GCancellable* cancel, GError** error) {
    secret_password_clear_sync(Schema(), cancel, error, "account", key.account.c_str(), "name", key.name.c_str(),
                               nullptr);
  });
}

}  // namespace

extern "C" const TKeyringModule VqKeyringModule = {&Ask, &Read, &Store, &Remove};
