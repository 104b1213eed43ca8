#pragma once
// How the send run sets up its SMTP client for an account: the account's server and login,
// a verifying TLS handler, the SASL mechanisms in the order they are tried and the TLS mode.
// Tests build their clients with the same calls, so they exercise exactly this wiring.
#include <memory>
#include <vector>

#include "accounts/Account.h"
#include "platform/VqException.h"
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

// A password login whose password lies in a desktop keyring that this session cannot reach
// (a cron job without the session's bus): German text that names the account and the way out.
VQ_DECLARE_EXCEPTION(EAccountPasswordUnreachable, EVqException);

// Time-outs (milliseconds), server and login of the account; a password command runs here.
void ConfigureAccount(TVqSMTP& smtp, const TMailAccount& account, int timeout);

// A new verifying TLS handler, the login helpers (replacing the previous ones) and the TLS
// mode. Call after ConfigureAccount: the helpers take the client's user and password. The
// token source, null for a password login, is the account's (MakeOAuthTokenSource).
void ConfigureTransport(TVqSMTP& smtp, TLoginHelpers& logins, const TMailAccount& account,
                        std::unique_ptr<TVqOAuthTokenSource> tokenSource);
