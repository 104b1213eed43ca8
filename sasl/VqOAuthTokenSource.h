#pragma once
// Where the OAuth mechanisms get the mailbox and a current access token from. The account
// layer implements it (token store, renewal); the mechanisms only ask.
#include <string>

class TVqOAuthTokenSource {
 public:
  virtual ~TVqOAuthTokenSource() = default;
  virtual std::string UserName() = 0;     // the mailbox the token belongs to
  virtual std::string AccessToken() = 0;  // a valid access token; throws with a German message if none can be had
  // The server refused the token AccessToken() gave: get a new one without asking a person,
  // for the next AccessToken(). False when there is no way to (no refresh token); throws as
  // AccessToken() when the renewal itself fails.
  virtual bool RenewAccessToken() = 0;
};
