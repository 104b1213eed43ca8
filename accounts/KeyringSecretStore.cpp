// The keyring side of the secret store, through libsecret.
#include <libsecret/secret.h>

#include <cstdlib>

#include "accounts/SecretStore.h"
#include "platform/AsciiText.h"

namespace {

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

// Account names are compared without regard to case, as in the INI file.
std::string Key(const std::string& account) { return UpperCaseAscii(account); }

class TKeyringSecretStore : public TSecretStore {
 public:
  std::optional<std::string> Read(const std::string& account, const std::string& name) override {
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(Schema(), nullptr, &error, "account", Key(account).c_str(), "name",
                                                name.c_str(), nullptr);
    if (error != nullptr) g_error_free(error);
    if (secret == nullptr) return std::nullopt;
    std::string value = secret;
    secret_password_free(secret);
    return value;
  }

  bool Write(const std::string& account, const std::string& name, const std::string& value) override {
    GError* error = nullptr;
    gboolean done = FALSE;
    if (value.empty()) {
      secret_password_clear_sync(Schema(), nullptr, &error, "account", Key(account).c_str(), "name", name.c_str(),
                                 nullptr);
      done = error == nullptr;
    } else {
      const std::string label = "Velquint " + account + " " + name;
      done = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), nullptr,
                                        &error, "account", Key(account).c_str(), "name", name.c_str(), nullptr);
    }
    if (error != nullptr) g_error_free(error);
    return done == TRUE;
  }

  std::string Where() const override { return "Schlüsselbund"; }
};

}  // namespace

std::unique_ptr<TSecretStore> MakeKeyringSecretStore() {
  // Without a session bus there is no keyring to ask, and none may be started for it
  // (D-Bus would try to launch one under X11).
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (bus == nullptr || *bus == '\0') return nullptr;
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  if (error != nullptr) g_error_free(error);
  if (service == nullptr) return nullptr;
  // The bus may answer without anyone owning the Secret Service name.
  gchar* owner = g_dbus_proxy_get_name_owner(G_DBUS_PROXY(service));
  const bool answers = owner != nullptr;
  g_free(owner);
  g_object_unref(service);
  if (!answers) return nullptr;
  return std::make_unique<TKeyringSecretStore>();
}
