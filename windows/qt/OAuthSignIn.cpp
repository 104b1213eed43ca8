/*
 * Builds the OAuth group box and serves as the view of TOAuthSignIn, which holds the behaviour.
 * The constructor creates the widgets, lays them out, ties them to their TOAuthControl values and
 * then lets the logic fill and observe them. At run time the logic calls back into this class to
 * open the browser and to bring the worker's outcome to the window's thread.
 */
#include "windows/qt/OAuthSignIn.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

#include "windows/qt/QtText.h"
#include "windows/qt/SlotGuard.h"

namespace {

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
  // In a dialog Qt makes push buttons auto-default, and Enter in a field could then press one of
  // them.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

// logic_ receives *this before the widgets exist. That works because its constructor only stores
// the reference; its first calls into the view come with FormCreate below.
TOAuthSignInBox::TOAuthSignInBox(const TRunContext& run, TOAuthSignIn::TCurrentAccount current, QWidget* parent)
    : QGroupBox("Anmeldung mit OAuth 2.0", parent), TQtView(this), logic_(run, *this, std::move(current)) {
  setObjectName("grpOAuth");
  // StrictMode takes the address as it stands, where Qt's default mode would try to repair it, for
  // instance a stray '%'.
  openUrl = [](const std::string& url) { QDesktopServices::openUrl(QUrl(ToQ(url), QUrl::StrictMode)); };
  comboOAuthProvider = new QComboBox(this);
  comboOAuthProvider->setObjectName("comboOAuthProvider");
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
  lbOAuthState = new QLabel(this);
  lbOAuthState->setObjectName("lbOAuthState");
  lbOAuthState->setWordWrap(true);

  auto* grid = new QGridLayout(this);
  grid->setVerticalSpacing(3);
  int row = 0;
  // Captures row by reference, so each call fills the next row: the six fields take rows 0 to 5,
  // the buttons row 6 and the state label row 7, across both columns.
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
  // The order counts: FormCreate addresses the controls by their enum values, so these must be
  // registered first. Connecting last keeps its initial filling from being reported as edits.
  NameControls();
  logic_.FormCreate();
  Connect(logic_);
}

// A value added to TOAuthControl needs its entry here before the logic can use it.
void TOAuthSignInBox::NameControls() {
  Add(TOAuthControl::comboOAuthProvider, comboOAuthProvider);
  Add(TOAuthControl::edOAuthClientID, edOAuthClientID);
  Add(TOAuthControl::edOAuthClientSecret, edOAuthClientSecret);
  Add(TOAuthControl::edOAuthTenant, edOAuthTenant);
  Add(TOAuthControl::edOAuthAuthorizeURL, edOAuthAuthorizeURL);
  Add(TOAuthControl::edOAuthTokenURL, edOAuthTokenURL);
  Add(TOAuthControl::cmdOAuthSignIn, cmdOAuthSignIn);
  Add(TOAuthControl::cmdOAuthCancel, cmdOAuthCancel);
  Add(TOAuthControl::lbOAuthState, lbOAuthState);
}

void TOAuthSignInBox::PostToWindowThread(std::function<void()> action) {
  // Dropped by Qt if the box is gone by then.
  QMetaObject::invokeMethod(
      this, [action = std::move(action)] { Guarded(action); }, Qt::QueuedConnection);
}

// Qt sends hide events to the children of a window being hidden, so the box needs no call from the
// dialog. Without a running sign-in, Hidden changes nothing.
void TOAuthSignInBox::hideEvent(QHideEvent* event) {
  // Closing the dialog ends the wait for the browser.
  Guarded([this] { logic_.Hidden(); });
  QGroupBox::hideEvent(event);
}
