#pragma once
#include <string>

// Where an OAuth mechanism gets its mailbox and bearer token from.
class TVqOAuthTokenSource {
 public:
  virtual ~TVqOAuthTokenSource() = default;
  virtual std::string UserName() = 0;      // the mailbox the token belongs to
  virtual std::string AccessToken() = 0;   // a valid access token; throws with a German message if none can be had
};
