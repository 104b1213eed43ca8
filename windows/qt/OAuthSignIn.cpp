#include "windows/qt/OAuthSignIn.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <chrono>

#include "accounts/OAuthBrowserLogin.h"
#include "accounts/OAuthSession.h"
#include "accounts/SecretStore.h"
#include "windows/qt/QtText.h"
#include "windows/qt/SlotGuard.h"
#include "platform/UserInterface.h"
#include "run/RunState.h"

namespace {

constexpr const char* kCaption = "Velquint - Anmeldung";
// A person needs time to type a password and confirm a second factor.
constexpr auto kBrowserWait = std::chrono::minutes(5);

// In the order of the stored values 0..3 (TOAuthProvider).
const QStringList kProviderItems = {"Keine", "Microsoft 365", "Google", "Eigene Endpunkte"};

QLineEdit* Field(const char* name, QWidget* parent, bool secret = false) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMinimumWidth(260);
  if (secret) edit->setEchoMode(QLineEdit::Password);
  return edit;
}

QPushButton* SmallButton(const QString& caption, const char* name, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setAutoDefault(false);
  return button;
}

}  // namespace

TOAuthSignInBox::TOAuthSignInBox(const TRunContext& run, TCurrentAccount current, QWidget* parent)
    : QGroupBox("Anmeldung mit OAuth 2.0", parent), run_(run), current_(std::move(current)) {
  setObjectName("grpOAuth");
  openUrl = [](const std::string& url) { QDesktopServices::openUrl(QUrl(ToQ(url), QUrl::StrictMode)); };
  comboOAuthProvider = new QComboBox(this);
  comboOAuthProvider->setObjectName("comboOAuthProvider");
  comboOAuthProvider->addItems(kProviderItems);
  comboOAuthProvider->setToolTip(
      "Anbieter, bei dem sich das Konto statt mit dem Passwort anmeldet. Die Client-ID registrieren Sie selbst "
      "beim Anbieter (Microsoft Entra, Google Cloud).");
  edOAuthClientID = Field("edOAuthClientID", this);
  edOAuthClientSecret = Field("edOAuthClientSecret", this, true);
  edOAuthTenant = Field("edOAuthTenant", this);
  edOAuthTenant->setPlaceholderText("leer: organizations");
  edOAuthAuthorizeURL = Field("edOAuthAuthorizeURL", this);
  edOAuthTokenURL = Field("edOAuthTokenURL", this);
  cmdOAuthSignIn = SmallButton("Anmelden …", "cmdOAuthSignIn", this);
  cmdOAuthCancel = SmallButton("Anmeldung abbrechen", "cmdOAuthCancel", this);
  cmdOAuthCancel->setEnabled(false);  // only while the browser sign-in runs
  lbOAuthState = new QLabel(this);
  lbOAuthState->setObjectName("lbOAuthState");
  lbOAuthState->setWordWrap(true);

  auto* grid = new QGridLayout(this);
  grid->setVerticalSpacing(3);
  int row = 0;
  auto add = [&](const char* caption, QWidget* field) {
    auto* label = new QLabel(caption, this);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(110);
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    ++row;
  };
  add("Anbieter", comboOAuthProvider);
  add("Client-ID", edOAuthClientID);
  add("Client-Geheimnis", edOAuthClientSecret);
  add("Tenant", edOAuthTenant);
  add("Autorisierungs-URL", edOAuthAuthorizeURL);
  add("Token-URL", edOAuthTokenURL);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cmdOAuthSignIn);
  buttons->addWidget(cmdOAuthCancel);
  buttons->addStretch(1);
  grid->addLayout(buttons, row++, 1);
  grid->addWidget(lbOAuthState, row, 0, 1, 2);
  ConnectEditing();
  ShowAccount(TMailAccount{});
}

TOAuthSignInBox::~TOAuthSignInBox() { CancelSignIn(); }

void TOAuthSignInBox::ConnectEditing() {
  auto edited = [this](QLineEdit* edit, std::string TOAuthSettings::*field) {
    ConnectGuarded(edit, &QLineEdit::textChanged, this, [this, edit, field] {
      if (TMailAccount* account = showing_ ? nullptr : current_()) account->OAuth.*field = FromQ(edit->text());
    });
  };
  edited(edOAuthClientID, &TOAuthSettings::clientId);
  edited(edOAuthClientSecret, &TOAuthSettings::clientSecret);
  edited(edOAuthTenant, &TOAuthSettings::tenant);
  edited(edOAuthAuthorizeURL, &TOAuthSettings::authorizeUrl);
  edited(edOAuthTokenURL, &TOAuthSettings::tokenUrl);
  ConnectGuarded(comboOAuthProvider, &QComboBox::currentIndexChanged, this, [this] { ProviderChanged(); });
  ConnectGuarded(cmdOAuthSignIn, &QPushButton::clicked, this, [this] { StartSignIn(); });
  ConnectGuarded(cmdOAuthCancel, &QPushButton::clicked, this, [this] {
    CancelSignIn();
    ShowState("Die Anmeldung wurde abgebrochen.");
  });
}

void TOAuthSignInBox::ProviderChanged() {
  const TOAuthProvider provider = ParseOAuthProvider(comboOAuthProvider->currentIndex());
  // The tenant is Microsoft's only; a preset's endpoints come with it, own ones are typed.
  edOAuthTenant->setEnabled(provider == okpMicrosoft);
  edOAuthAuthorizeURL->setEnabled(provider == okpOwn);
  edOAuthTokenURL->setEnabled(provider == okpOwn);
  for (QWidget* field : {static_cast<QWidget*>(edOAuthClientID), static_cast<QWidget*>(edOAuthClientSecret)})
    field->setEnabled(provider != okpNone);
  cmdOAuthSignIn->setEnabled(provider != okpNone && !SigningIn());
  if (TMailAccount* account = showing_ ? nullptr : current_()) {
    account->OAuth.provider = provider;
    ShowState(SignedInText(*account));
  }
}

void TOAuthSignInBox::ShowAccount(const TMailAccount& account) {
  CancelSignIn();
  pending_.reset();
  showing_ = true;
  const TOAuthSettings& oauth = account.OAuth;
  comboOAuthProvider->setCurrentIndex(static_cast<int>(oauth.provider));
  edOAuthClientID->setText(ToQ(oauth.clientId));
  edOAuthClientSecret->setText(ToQ(oauth.clientSecret));
  edOAuthTenant->setText(ToQ(oauth.tenant));
  edOAuthAuthorizeURL->setText(ToQ(oauth.authorizeUrl));
  edOAuthTokenURL->setText(ToQ(oauth.tokenUrl));
  ProviderChanged();
  showing_ = false;
  ShowState(SignedInText(account));
}

std::string TOAuthSignInBox::SignedInText(const TMailAccount& account) const {
  if (account.OAuth.provider == okpNone) return "Das Konto meldet sich mit seinem Passwort an.";
  const std::string user = account.SMTPUser.empty() ? account.SenderEmail : account.SMTPUser;
  if (pending_) return "Angemeldet als " + user + " – wird mit \"Account Speichern\" übernommen.";
  if (account.OAuth.flow == ofClientCredentials) return "Dienstkonto: Velquint holt die Tokens selbst.";
  if (account.Accountname.empty() ||
      LoadTokens(account.Accountname, *OpenSecretStore(run_.IniPath())).refreshToken.empty())
    return "Nicht angemeldet.";
  return "Angemeldet als " + user + ".";
}

bool TOAuthSignInBox::Validate() {
  const TOAuthProvider provider = ParseOAuthProvider(comboOAuthProvider->currentIndex());
  if (provider == okpNone) return true;
  const char* missing = nullptr;
  if (edOAuthClientID->text().trimmed().isEmpty())
    missing = "Bitte die Client-ID eingeben, die Sie beim Anbieter für Velquint registriert haben.";
  else if (provider == okpOwn && edOAuthTokenURL->text().trimmed().isEmpty())
    missing = "Bitte für eigene Endpunkte die Token-URL eingeben.";
  if (missing) UserInterface().ShowMessageBox(missing, kCaption);
  return missing == nullptr;
}

void TOAuthSignInBox::StartSignIn() {
  TMailAccount* account = current_();
  if (account == nullptr || SigningIn() || !Validate()) return;
  if (account->OAuth.provider == okpOwn && edOAuthAuthorizeURL->text().trimmed().isEmpty())
    return ShowFailure("Bitte für eigene Endpunkte die Autorisierungs-URL eingeben.");
  auto login = std::make_unique<TOAuthBrowserLogin>(account->OAuth, run_.readTimeout);
  std::string url;
  try {
    url = login->BeginAuthorization();
  } catch (const EOAuthError& error) {
    return ShowFailure(error.Message());
  }
  login_ = std::move(login);
  cmdOAuthSignIn->setEnabled(false);
  cmdOAuthCancel->setEnabled(true);
  ShowState("Bitte im Browser anmelden … Velquint wartet auf die Rückmeldung.");
  const auto deadline = std::chrono::steady_clock::now() + kBrowserWait;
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
    // Delivered on the window's thread; dropped by Qt if the box is gone by then.
    QMetaObject::invokeMethod(
        this, [this, outcome] { Guarded([&] { Finished(outcome); }); }, Qt::QueuedConnection);
  });
  openUrl(url);
}

void TOAuthSignInBox::CancelSignIn() {
  if (!login_) return;
  login_->Cancel();
  if (worker_.joinable()) worker_.join();
  login_.reset();
  cmdOAuthSignIn->setEnabled(comboOAuthProvider->currentIndex() != okpNone);
  cmdOAuthCancel->setEnabled(false);
}

void TOAuthSignInBox::Finished(const TOutcome& outcome) {
  if (!login_) return;  // cancelled meanwhile: the outcome is stale
  if (worker_.joinable()) worker_.join();
  login_.reset();
  cmdOAuthSignIn->setEnabled(true);
  cmdOAuthCancel->setEnabled(false);
  if (outcome.cancelled) return ShowState("Die Anmeldung wurde abgebrochen.");
  if (!outcome.tokens) return ShowFailure(outcome.error);
  pending_ = outcome.tokens;
  if (TMailAccount* account = current_()) ShowState(SignedInText(*account));
}

void TOAuthSignInBox::StorePendingTokens(const std::string& accountName) {
  if (!pending_) return;
  const TOAuthTokens tokens = *pending_;
  pending_.reset();
  if (!SaveTokens(accountName, tokens, *OpenSecretStore(run_.IniPath())))
    ShowFailure(
        "Die Anmeldung konnte nicht gespeichert werden (Schlüsselbund und INI-Datei nicht beschreibbar). "
        "Bitte die Schreibrechte des Konfigurationsordners prüfen und erneut anmelden.");
}

void TOAuthSignInBox::ShowState(const std::string& text) { lbOAuthState->setText(ToQ(text)); }

void TOAuthSignInBox::ShowFailure(const std::string& text) {
  ShowState("Nicht angemeldet.");
  UserInterface().ShowMessageBox("Die Anmeldung ist fehlgeschlagen:\r" + text, kCaption);
}

void TOAuthSignInBox::hideEvent(QHideEvent* event) {
  // Closing the dialog ends the wait for the browser.
  Guarded([this] { CancelSignIn(); });
  QGroupBox::hideEvent(event);
}
