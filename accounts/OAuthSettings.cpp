/*
 * Works out the endpoint addresses and the scope of an account. ResolveEndpoints starts from the
 * provider's preset and lets each non-empty setting replace its counterpart, so an account can
 * change the scope alone and keep the preset addresses.
 */
#include "accounts/OAuthSettings.h"

namespace {

TOAuthEndpoints Preset(const TOAuthSettings& settings) {
  switch (settings.provider) {
    case okpMicrosoft: {
      const std::string base = "https://login.microsoftonline.com/" +
                               (settings.tenant.empty() ? "organizations" : settings.tenant) + "/oauth2/v2.0/";
      // A service account asks for the application's own permissions, not a person's.
      const std::string scope = settings.flow == ofClientCredentials
                                    ? "https://outlook.office365.com/.default"
                                    : "https://outlook.office.com/SMTP.Send offline_access";
      // The order must follow the members of TOAuthEndpoints; all four are strings, so a swap
      // would still compile.
      return {base + "authorize", base + "token", base + "devicecode", scope};
    }
    case okpGoogle:
      return {"https://accounts.google.com/o/oauth2/v2/auth", "https://oauth2.googleapis.com/token",
              "https://oauth2.googleapis.com/device/code", "https://mail.google.com/"};
    // With okpOwn or okpNone, whatever the account leaves out stays empty.
    default: return {};
  }
}

// Empty means not set, so an account cannot blank a preset value.
void Override(std::string& target, const std::string& own) {
  if (!own.empty()) target = own;
}

}  // namespace

TOAuthEndpoints ResolveEndpoints(const TOAuthSettings& settings) {
  TOAuthEndpoints endpoints = Preset(settings);
  Override(endpoints.authorizeUrl, settings.authorizeUrl);
  Override(endpoints.tokenUrl, settings.tokenUrl);
  Override(endpoints.deviceUrl, settings.deviceUrl);
  Override(endpoints.scope, settings.scope);
  return endpoints;
}

std::string OAuthProviderName(TOAuthProvider provider) {
  switch (provider) {
    case okpMicrosoft: return "Microsoft 365";
    case okpGoogle: return "Google";
    case okpOwn: return "eigener Server";
    default: return "keiner";
  }
}

TOAuthProvider ParseOAuthProvider(int32_t value) {
  // Relies on the enumerators being contiguous: 2 gives okpGoogle, while -1 and 4 give okpNone.
  return value >= okpMicrosoft && value <= okpOwn ? static_cast<TOAuthProvider>(value) : okpNone;
}
