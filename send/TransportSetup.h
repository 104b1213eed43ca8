#pragma once
// How the send run sets up its SMTP client for an account: the account's server and login,
// a verifying TLS handler, the SASL mechanisms in the order they are tried and the TLS mode.
// Tests build their clients with the same calls, so they exercise exactly this wiring.
#include <memory>
#include <vector>

#include "accounts/Account.h"
#include "accounts/RunCredentials.h"
#include "sasl/VqOAuthTokenSource.h"
#include "sasl/VqSASL.h"
#include "sasl/VqUserPassProvider.h"
#include "smtp/VqSMTP.h"

// The login helpers of one mail, registered with the client. Keep them declared after the
// client they serve, so that they go first: a mechanism leaving takes its list entry along.
struct TLoginHelpers {
  std::unique_ptr<TVqUserPassProvider> userPass;
  // Set for an account that logs in with an OAuth token: its token mechanisms go first
  // and no password is tried.
  std::unique_ptr<TVqOAuthTokenSource> oauth;
  std::vector<std::unique_ptr<TVqSASL>> mechanisms;
};

// Time-outs (milliseconds), server and login of the account. The password comes from the
// run's credentials: a password command runs at the account's first mail of the run, and its
// failure (EPasswordCommandError) or a keyring that cannot be used (EAccountPasswordUnreachable)
// is thrown here for each of the account's mails.
void ConfigureAccount(TVqSMTP& smtp, const TMailAccount& account, int timeout, TRunCredentials& credentials);

// A new verifying TLS handler, the login helpers (replacing the previous ones) and the TLS
// mode. Call after ConfigureAccount: the helpers take the client's user and password. The
// token source, null for a password login, is the account's (MakeOAuthTokenSource).
void ConfigureTransport(TVqSMTP& smtp, TLoginHelpers& logins, const TMailAccount& account,
                        std::unique_ptr<TVqOAuthTokenSource> tokenSource);
