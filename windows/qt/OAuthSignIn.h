#pragma once
// The Qt view of the OAuth part of the accounts dialog (windows/logic/OAuthSignIn): builds
// the fields and buttons, opens the browser and brings the worker's outcome to the window's
// thread.
#include <QGroupBox>
#include <functional>
#include <string>

#include "send/RunContext.h"
#include "windows/logic/OAuthSignIn.h"
#include "windows/qt/QtView.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TOAuthSignInBox : public QGroupBox, public TQtView<TOAuthControl, TOAuthSignInView> {
 public:
  // The run gives the INI file of the token store and the time-out; it must outlive the box.
  TOAuthSignInBox(const TRunContext& run, TOAuthSignIn::TCurrentAccount current, QWidget* parent);

  TOAuthSignIn& Logic() { return logic_; }
  bool SigningIn() const { return logic_.SigningIn(); }

  void OpenUrl(const std::string& url) override { openUrl(url); }
  void PostToWindowThread(std::function<void()> action) override;

  // Opens the authorization address in the browser; tests put an HTTP client here.
  std::function<void(const std::string& url)> openUrl;

  QComboBox* comboOAuthProvider;
  QLineEdit* edOAuthClientID;
  QLineEdit* edOAuthClientSecret;
  QLineEdit* edOAuthTenant;
  QLineEdit* edOAuthAuthorizeURL;
  QLineEdit* edOAuthTokenURL;
  QPushButton* cmdOAuthSignIn;
  QPushButton* cmdOAuthCancel;
  QLabel* lbOAuthState;

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  void NameControls();

  TOAuthSignIn logic_;
};
