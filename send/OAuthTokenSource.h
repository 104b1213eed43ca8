#pragma once
// The OAuth token source of an account for the send run.
#include <memory>

#include "accounts/Account.h"
#include "sasl/VqOAuthTokenSource.h"

// nullptr for an account that logs in with its password.
std::unique_ptr<TVqOAuthTokenSource> MakeOAuthTokenSource(const TMailAccount& account);
