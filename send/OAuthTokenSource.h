#pragma once
// The OAuth token source of an account for the send run.
#include <cstdint>
#include <memory>
#include <mutex>

#include "accounts/Account.h"
#include "accounts/RunCredentials.h"
#include "sasl/VqOAuthTokenSource.h"

// nullptr for an account that logs in with its password. The tokens are kept in the run's
// secret store, which must outlive the source; readTimeout (milliseconds) bounds the
// provider's answers.
std::unique_ptr<TVqOAuthTokenSource> MakeOAuthTokenSource(const TMailAccount& account, TRunCredentials& credentials,
                                                          int32_t readTimeout);

// The source (null stays null) for the connections of a parallel run, which share the run's
// secrets: each call holds lock, the lock those connections take for the secrets.
std::unique_ptr<TVqOAuthTokenSource> LockedTokenSource(std::unique_ptr<TVqOAuthTokenSource> source, std::mutex& lock);
