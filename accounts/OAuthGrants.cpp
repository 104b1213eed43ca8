/*
 * Obtains OAuth tokens by authorization code, refresh token, client credentials or device code.
 * Requests go out through Post, which adds the client's identity; successful token answers are
 * read by Tokens, and refusals become exceptions in Refused or in the polling loop. The device
 * login takes two calls: StartDeviceLogin fetches the codes to show, and PollDeviceLogin asks
 * until the person has confirmed or refused or the code has expired. EOAuthSignInNeeded marks
 * failures that call for a new sign-in, plain EOAuthError the others, such as incomplete settings.
 */
#include "accounts/OAuthGrants.h"

#include <algorithm>
#include <chrono>
#include <climits>

#include "platform/PrintableText.h"

namespace {

constexpr int32_t kSlowDownSeconds = 5;
constexpr int32_t kDefaultIntervalSeconds = 5;
// A longer pause than this between polls would outlast most device codes.
constexpr int64_t kMaxIntervalSeconds = 300;
// Used when the provider sends no usable lifetime for the device code.
constexpr int64_t kDefaultDeviceCodeSeconds = 900;
constexpr int64_t kMaxDeviceCodeSeconds = 60 * 60;

// A count of seconds as the provider sent it: a whole number not below 0, saturated at the
// largest one (a huge value is capped by the caller, never wrapped); fallback for anything else.
int64_t Seconds(const std::string& text, int64_t fallback) {
  // A sign, a blank or a decimal point is enough for the fallback: "-1" and "3600.0" both give it.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return fallback;
  int64_t value = 0;
  for (const char digit : text) {
    // Tested before the multiplication, since a signed overflow would be undefined behaviour.
    if (value > (INT64_MAX - (digit - '0')) / 10) return INT64_MAX;
    value = value * 10 + (digit - '0');
  }
  return value;
}

// The provider's own words, cut and made printable, so that a hostile answer cannot
// flood or garble the message.
std::string ServerText(const std::string& text) {
  constexpr size_t kMaxShown = 300;
  // The cut moves back over UTF-8 continuation bytes so that no character is split: with a
  // two-byte letter at offsets 299 and 300 it falls to 299 and the letter is left out whole.
  size_t cut = std::min(text.size(), kMaxShown);
  while (cut > 0 && cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return EscapeControls(std::string_view(text).substr(0, cut), TLineBreaks::Escape);
}

}  // namespace

// Wall-clock time since 1970, so that an expiry still means something in a later run, which a
// steady clock would not give.
int64_t OAuthNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// An expiry of 0 or one already past comes back unchanged; only one too far ahead is pulled in.
int64_t CappedExpiry(int64_t expiresAt) { return std::min(expiresAt, OAuthNow() + kMaxAccessTokenLifetimeSeconds); }

// The endpoints are resolved from the member, as the parameter has been moved from by then;
// settings_ therefore has to be declared before endpoints_.
TOAuthGrants::TOAuthGrants(TOAuthSettings settings, int32_t timeoutMs)
    : settings_(std::move(settings)), endpoints_(ResolveEndpoints(settings_)), timeoutMs_(timeoutMs) {}

// Both settings are checked before anything is sent, so a gap in the account gives a message
// naming it. The fields are taken by value because the client's identity is appended to them.
TOAuthAnswer TOAuthGrants::Post(const std::string& url, TFormFields fields, const char* what) {
  if (url.empty()) {
    throw EOAuthError(std::string("Für die Anmeldung fehlt die Adresse des ") + what +
                      "-Endpunkts. Bitte Anbieter wählen oder die Adresse im Konto eintragen.");
  }
  if (settings_.clientId.empty()) {
    throw EOAuthError(
        "Für die Anmeldung fehlt die Client-ID (OAuthClientID). Bitte die beim Anbieter registrierte "
        "Client-ID im Konto eintragen.");
  }
  fields.emplace_back("client_id", settings_.clientId);
  // A client registered without a secret sends no such field at all, rather than an empty one.
  if (!settings_.clientSecret.empty()) fields.emplace_back("client_secret", settings_.clientSecret);
  return PostOAuthForm(url, fields, timeoutMs_);
}

// Throws on every path. Callers depend on that: Tokens and StartDeviceLogin would otherwise go on
// to read an error answer as a success.
void TOAuthGrants::Refused(const TOAuthAnswer& answer, const char* what) {
  const std::string error = answer.Get("error");
  const std::string detail = answer.Has("error_description") ? " – " + ServerText(answer.Get("error_description")) : "";
  const std::string server = " (Anmeldeserver: HTTP " + std::to_string(answer.status) +
                             (error.empty() ? "" : ", " + ServerText(error)) + detail + ")";
  if (error == "invalid_grant") {
    throw EOAuthSignInNeeded(std::string("Die gespeicherte Anmeldung ist abgelaufen oder widerrufen") + server + ".");
  }
  if (error == "invalid_client" || error == "unauthorized_client") {
    throw EOAuthError("Der Anmeldeserver kennt die Client-ID oder das Client-Geheimnis nicht an" + server +
                      ". Bitte die Registrierung beim Anbieter und die Kontoeinstellungen prüfen.");
  }
  throw EOAuthError(std::string("Der Anmeldeserver hat die Anfrage (") + what + ") abgelehnt" + server + ".");
}

TOAuthTokens TOAuthGrants::Tokens(const TOAuthAnswer& answer, const std::string& keptRefreshToken) {
  if (answer.status != 200) Refused(answer, "Token");
  if (!answer.IsString("access_token") || answer.Get("access_token").empty()) {
    throw EOAuthError("Die Antwort des Anmeldeservers enthält kein Zugangstoken (access_token).");
  }
  TOAuthTokens tokens;
  tokens.accessToken = answer.Get("access_token");
  // A provider may leave the refresh token out when it renews an access token; the one used so far
  // then remains in force and is carried over.
  tokens.refreshToken = answer.IsString("refresh_token") && !answer.Get("refresh_token").empty()
                            ? answer.Get("refresh_token")
                            : keptRefreshToken;
  // Capped before the current time is added, so that even a saturated value cannot overflow the
  // sum. A lifetime of 3600 expires an hour from now; an unreadable one counts as 0 and leaves
  // expiresAt at 0.
  const int64_t lifetime = std::min(Seconds(answer.Get("expires_in"), 0), kMaxAccessTokenLifetimeSeconds);
  tokens.expiresAt = lifetime > 0 ? OAuthNow() + lifetime : 0;
  return tokens;
}

TOAuthTokens TOAuthGrants::RedeemCode(const std::string& code, const std::string& verifier,
                                      const std::string& redirectUri) {
  // The redirect address must equal the one in the authorization URL, and the verifier must match
  // the challenge sent there, or the provider refuses the code.
  return Tokens(Post(endpoints_.tokenUrl,
                     {{"grant_type", "authorization_code"},
                      {"code", code},
                      {"redirect_uri", redirectUri},
                      {"code_verifier", verifier}},
                     "Token"),
                "");
}

TOAuthTokens TOAuthGrants::Refresh(const std::string& refreshToken) {
  return Tokens(
      Post(endpoints_.tokenUrl,
           {{"grant_type", "refresh_token"}, {"refresh_token", refreshToken}, {"scope", endpoints_.scope}}, "Token"),
      refreshToken);
}

TOAuthTokens TOAuthGrants::ClientCredentials() {
  // This grant has no person to confirm it and rests on the client's own secret, so the request is
  // not even tried without one.
  if (settings_.clientSecret.empty()) {
    throw EOAuthError("Für die Anmeldung als Dienstkonto fehlt das Client-Geheimnis (OAuthClientSecret).");
  }
  TOAuthTokens tokens = Tokens(
      Post(endpoints_.tokenUrl, {{"grant_type", "client_credentials"}, {"scope", endpoints_.scope}}, "Token"), "");
  tokens.refreshToken.clear();  // a service account signs in anew each time
  return tokens;
}

TOAuthGrants::TDeviceCode TOAuthGrants::StartDeviceLogin() {
  const TOAuthAnswer answer = Post(endpoints_.deviceUrl, {{"scope", endpoints_.scope}}, "Gerätecode");
  if (answer.status != 200) Refused(answer, "Gerätecode");
  TDeviceCode device;
  device.deviceCode = answer.Get("device_code");
  // Texts meant for display pass through ServerText; the device code stays untouched because it
  // goes back to the provider exactly as received.
  device.userCode = ServerText(answer.Get("user_code"));
  // Google names it verification_url.
  device.verificationUri =
      ServerText(answer.Has("verification_uri") ? answer.Get("verification_uri") : answer.Get("verification_url"));
  // Optional, and so not part of the completeness check that follows.
  device.verificationUriComplete = ServerText(answer.Get("verification_uri_complete"));
  if (device.deviceCode.empty() || device.userCode.empty() || device.verificationUri.empty()) {
    throw EOAuthError("Die Antwort des Anmeldeservers auf die Gerätecode-Anfrage ist unvollständig.");
  }
  // RFC 8628: 5 seconds when the server names no interval; below a second would be a flood.
  const int64_t interval = Seconds(answer.Get("interval"), kDefaultIntervalSeconds);
  // An interval of 0 becomes 5, 2 stays 2, and 1000 becomes 300.
  device.interval =
      static_cast<int32_t>(interval < 1 ? kDefaultIntervalSeconds : std::min(interval, kMaxIntervalSeconds));
  device.expiresAt =
      OAuthNow() + std::min(Seconds(answer.Get("expires_in"), kDefaultDeviceCodeSeconds), kMaxDeviceCodeSeconds);
  return device;
}

// The pause is left to the caller's wait function; an exception thrown from it leaves the loop and
// so ends the login early.
TOAuthTokens TOAuthGrants::PollDeviceLogin(const TDeviceCode& device, const std::function<void(int32_t)>& wait) {
  int32_t interval = device.interval;
  for (;;) {
    if (OAuthNow() >= device.expiresAt) {
      throw EOAuthSignInNeeded(
          "Der Gerätecode ist abgelaufen, bevor die Anmeldung bestätigt wurde. Bitte erneut "
          "anmelden und den Code rechtzeitig eingeben.");
    }
    // The pause comes before the first request too, as nobody can have entered the code yet.
    wait(interval);
    const TOAuthAnswer answer = Post(
        endpoints_.tokenUrl,
        {{"grant_type", "urn:ietf:params:oauth:grant-type:device_code"}, {"device_code", device.deviceCode}}, "Token");
    if (answer.status == 200) return Tokens(answer, "");
    const std::string error = answer.Get("error");
    if (error == "authorization_pending") continue;
    if (error == "slow_down") {
      // The longer pause holds for the rest of the login and grows with each such answer: 5, 10,
      // 15 seconds, up to the cap.
      interval = static_cast<int32_t>(std::min<int64_t>(interval + kSlowDownSeconds, kMaxIntervalSeconds));
      continue;
    }
    if (error == "expired_token") {
      throw EOAuthSignInNeeded(
          "Der Gerätecode ist abgelaufen, bevor die Anmeldung bestätigt wurde (expired_token). "
          "Bitte erneut anmelden und den Code rechtzeitig eingeben.");
    }
    if (error == "access_denied") {
      throw EOAuthSignInNeeded("Die Anmeldung wurde beim Anbieter abgelehnt (access_denied).");
    }
    // Any other error ends the polling, since Refused does not return.
    Refused(answer, "Gerätecode");
  }
}
