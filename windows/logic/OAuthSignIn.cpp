/*
 * Writes edits of the OAuth fields into the current account and runs a browser sign-in beside
 * them. StartSignIn hands the login to a worker thread that waits for the browser; the worker
 * posts its outcome to the window's thread, where Finished joins it and keeps the tokens in
 * pending_. StorePendingTokens later moves them into the secret store under the account's name. A
 * set login_ means that a sign-in is running. The worker uses the login through a raw pointer, so
 * it has to be joined before login_ is reset.
 */
#include "windows/logic/OAuthSignIn.h"

#include <chrono>

#include "accounts/OAuthBrowserLogin.h"
#include "accounts/OAuthSession.h"
#include "accounts/SecretStore.h"
#include "platform/AsciiText.h"

namespace {

constexpr const char* kCaption = "Velquint - Anmeldung";
// A person needs time to type a password and confirm a second factor.
constexpr auto kBrowserWait = std::chrono::minutes(5);

bool Blank(const std::string& text) { return TrimView(text).empty(); }

}  // namespace

TOAuthSignIn::TOAuthSignIn(const TRunContext& run, TOAuthSignInView& view, TCurrentAccount current)
    : run_(run), view_(view), current_(std::move(current)) {}

// Destroying a std::thread that is still joinable terminates the program, and the worker uses this
// object and its view until it ends.
TOAuthSignIn::~TOAuthSignIn() { EndLogin(); }

void TOAuthSignIn::FormCreate() {
  // In the order of the stored values 0..3 (TOAuthProvider).
  view_.SetItems(TOAuthControl::comboOAuthProvider, {"Keine", "Microsoft 365", "Google", "Eigene Endpunkte"});
  view_.SetEnabled(TOAuthControl::cmdOAuthCancel, false);  // only while the browser sign-in runs
  ShowAccount(TMailAccount{});
}

TOAuthProvider TOAuthSignIn::ShownProvider() const {
  return ParseOAuthProvider(view_.CurrentIndex(TOAuthControl::comboOAuthProvider));
}

void TOAuthSignIn::Changed(TOAuthControl control) {
  if (control == TOAuthControl::comboOAuthProvider) return ProviderChanged();
  // Filling the fields in ShowAccount can come back as change events. These are no edits, so
  // nothing is written to the record while showing_ is set.
  TMailAccount* account = showing_ ? nullptr : current_();
  if (account == nullptr) return;
  TOAuthSettings& oauth = account->OAuth;
  switch (control) {
    case TOAuthControl::edOAuthClientID: oauth.clientId = view_.Text(control); break;
    case TOAuthControl::edOAuthClientSecret: oauth.clientSecret = view_.Text(control); break;
    case TOAuthControl::edOAuthTenant: oauth.tenant = view_.Text(control); break;
    case TOAuthControl::edOAuthAuthorizeURL: oauth.authorizeUrl = view_.Text(control); break;
    case TOAuthControl::edOAuthTokenURL: oauth.tokenUrl = view_.Text(control); break;
    default: break;
  }
}

void TOAuthSignIn::Clicked(TOAuthControl control) {
  if (control == TOAuthControl::cmdOAuthSignIn) StartSignIn();
  if (control == TOAuthControl::cmdOAuthCancel) {
    CancelSignIn();
    ShowState("Die Anmeldung wurde abgebrochen.");
  }
}

// Sets which fields can be used, also while an account is being shown; the record is written only
// for a choice of the user. With Google, for example, the tenant and both addresses are disabled,
// while client ID and secret can be edited.
void TOAuthSignIn::ProviderChanged() {
  const TOAuthProvider provider = ShownProvider();
  // The tenant is Microsoft's only; a preset's endpoints come with it, own ones are typed.
  view_.SetEnabled(TOAuthControl::edOAuthTenant, provider == okpMicrosoft);
  view_.SetEnabled(TOAuthControl::edOAuthAuthorizeURL, provider == okpOwn);
  view_.SetEnabled(TOAuthControl::edOAuthTokenURL, provider == okpOwn);
  view_.SetEnabled(TOAuthControl::edOAuthClientID, provider != okpNone);
  view_.SetEnabled(TOAuthControl::edOAuthClientSecret, provider != okpNone);
  view_.SetEnabled(TOAuthControl::cmdOAuthSignIn, provider != okpNone && !SigningIn());
  if (TMailAccount* account = showing_ ? nullptr : current_()) {
    account->OAuth.provider = provider;
    ShowState(SignedInText(*account));
  }
}

void TOAuthSignIn::ShowAccount(const TMailAccount& account) {
  // A running login and unsaved tokens belong to the account shown before and must not be counted
  // for this one.
  CancelSignIn();
  pending_.reset();
  showing_ = true;
  const TOAuthSettings& oauth = account.OAuth;
  view_.SetCurrentIndex(TOAuthControl::comboOAuthProvider, static_cast<int>(oauth.provider));
  view_.SetText(TOAuthControl::edOAuthClientID, oauth.clientId);
  view_.SetText(TOAuthControl::edOAuthClientSecret, oauth.clientSecret);
  view_.SetText(TOAuthControl::edOAuthTenant, oauth.tenant);
  view_.SetText(TOAuthControl::edOAuthAuthorizeURL, oauth.authorizeUrl);
  view_.SetText(TOAuthControl::edOAuthTokenURL, oauth.tokenUrl);
  // Called directly, because a view need not report an index that was already the current one.
  // With showing_ set it only adjusts the enabled states.
  ProviderChanged();
  showing_ = false;
  ShowState(SignedInText(account));
}

// The order of the checks matters: tokens waiting in pending_ are reported before the store is
// asked, since they are not in it yet. From the store, a refresh token is what counts as signed
// in; an account without a name has no entry to look up.
std::string TOAuthSignIn::SignedInText(const TMailAccount& account) const {
  if (account.OAuth.provider == okpNone) return "Das Konto meldet sich mit seinem Passwort an.";
  const std::string user = account.SMTPUser.empty() ? account.SenderEmail : account.SMTPUser;
  if (pending_) return "Angemeldet als " + user + " – wird mit \"Account Speichern\" übernommen.";
  if (account.OAuth.flow == ofClientCredentials) return "Dienstkonto: Velquint holt die Tokens selbst.";
  if (account.Accountname.empty() ||
      LoadTokens(account.Accountname, *OpenSecretStore(run_.IniPath())).refreshToken.empty())
    return "Nicht angemeldet.";
  return "Angemeldet als " + user + ".";
}

// Reads the fields in the view, not the record. An account without OAuth passes at once, whatever
// its other fields hold.
bool TOAuthSignIn::Validate() {
  const TOAuthProvider provider = ShownProvider();
  if (provider == okpNone) return true;
  const char* missing = nullptr;
  if (Blank(view_.Text(TOAuthControl::edOAuthClientID)))
    missing = "Bitte die Client-ID eingeben, die Sie beim Anbieter für Velquint registriert haben.";
  else if (provider == okpOwn && Blank(view_.Text(TOAuthControl::edOAuthTokenURL)))
    missing = "Bitte für eigene Endpunkte die Token-URL eingeben.";
  if (missing) view_.ShowMessageBox(missing, kCaption);
  return missing == nullptr;
}

void TOAuthSignIn::StartSignIn() {
  TMailAccount* account = current_();
  if (account == nullptr || SigningIn() || !Validate()) return;
  // Needed for the browser sign-in only, so Validate accepts a blank authorization address when an
  // account is saved.
  if (account->OAuth.provider == okpOwn && Blank(view_.Text(TOAuthControl::edOAuthAuthorizeURL)))
    return ShowFailure("Bitte für eigene Endpunkte die Autorisierungs-URL eingeben.");
  // Stays local until the authorization has begun: if that throws, login_ is still empty,
  // SigningIn() stays false and the buttons keep their state.
  auto login = std::make_unique<TOAuthBrowserLogin>(account->OAuth, run_.readTimeout);
  std::string url;
  try {
    url = login->BeginAuthorization();
  } catch (const EOAuthError& error) {
    return ShowFailure(error.Message());
  }
  login_ = std::move(login);
  view_.SetEnabled(TOAuthControl::cmdOAuthSignIn, false);
  view_.SetEnabled(TOAuthControl::cmdOAuthCancel, true);
  ShowState("Bitte im Browser anmelden … Velquint wartet auf die Rückmeldung.");
  const auto deadline = std::chrono::steady_clock::now() + kBrowserWait;
  // An exception that left the thread function would terminate the program, so failures travel in
  // the outcome instead. A cancelled wait gets its own flag, because Finished shows it as a state
  // and not in a message box.
  worker_ = std::thread([this, login = login_.get(), deadline] {
    TOutcome outcome;
    try {
      outcome.tokens = login->CompleteAuthorization(deadline);
    } catch (const EOAuthCancelled&) {
      outcome.cancelled = true;
    } catch (const EOAuthError& error) {
      outcome.error = error.Message();
    } catch (const std::exception& error) {
      outcome.error = error.what();
    }
    // The outcome is copied into the action, since the worker's local is gone by the time the
    // window's thread runs it.
    view_.PostToWindowThread([this, outcome] { Finished(outcome); });
  });
  // Comes last, when login_, the buttons and the worker are already set up for the answer.
  view_.OpenUrl(url);
}

void TOAuthSignIn::EndLogin() {
  if (!login_) return;
  // Cancel has to come before join, which would otherwise block the window until the browser
  // answers or the deadline passes. The reset follows the join because the worker still uses the
  // login until then.
  login_->Cancel();
  if (worker_.joinable()) worker_.join();
  login_.reset();
}

void TOAuthSignIn::CancelSignIn() {
  if (!login_) return;
  EndLogin();
  // The provider may have changed while the sign-in ran, so the button follows the one shown now.
  view_.SetEnabled(TOAuthControl::cmdOAuthSignIn, ShownProvider() != okpNone);
  view_.SetEnabled(TOAuthControl::cmdOAuthCancel, false);
}

void TOAuthSignIn::Finished(const TOutcome& outcome) {
  if (!login_) return;  // cancelled meanwhile: the outcome is stale
  // A thread that has ended stays joinable until it is joined, and the next StartSignIn may not
  // assign a new thread to worker_ in that state.
  if (worker_.joinable()) worker_.join();
  login_.reset();
  view_.SetEnabled(TOAuthControl::cmdOAuthSignIn, true);
  view_.SetEnabled(TOAuthControl::cmdOAuthCancel, false);
  if (outcome.cancelled) return ShowState("Die Anmeldung wurde abgebrochen.");
  if (!outcome.tokens) return ShowFailure(outcome.error);
  // Set before SignedInText is called, which reads it to announce that the sign-in is taken over
  // with the next save.
  pending_ = outcome.tokens;
  if (TMailAccount* account = current_()) ShowState(SignedInText(*account));
}

void TOAuthSignIn::StorePendingTokens(const std::string& accountName) {
  if (!pending_) return;
  const TOAuthTokens tokens = *pending_;
  // Cleared before the attempt to save, so tokens that cannot be stored are dropped and the user
  // has to sign in again, as the message says.
  pending_.reset();
  if (!SaveTokens(accountName, tokens, *OpenSecretStore(run_.IniPath())))
    ShowFailure(
        "Die Anmeldung konnte nicht gespeichert werden (Schlüsselbund und INI-Datei nicht beschreibbar). "
        "Bitte die Schreibrechte des Konfigurationsordners prüfen und erneut anmelden.");
}

void TOAuthSignIn::ShowState(const std::string& text) { view_.SetText(TOAuthControl::lbOAuthState, text); }

void TOAuthSignIn::ShowFailure(const std::string& text) {
  ShowState("Nicht angemeldet.");
  view_.ShowMessageBox("Die Anmeldung ist fehlgeschlagen:\r" + text, kCaption);
}
