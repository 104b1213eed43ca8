#pragma once
// Where the secrets of the accounts come from during one send run, each fetched once per
// run and account: the password (from the account's command, the keyring or the file) and
// the store of the OAuth tokens. A run of many mails thus runs a password command once and
// waits for a keyring that does not answer once, not once per mail and connection.
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>

#include "accounts/Account.h"
#include "accounts/SecretStore.h"
#include "platform/VqException.h"

// A password login whose password lies in a desktop keyring that this run cannot use (a cron
// job without the session's bus, a locked keyring): German text naming the account, the
// cause and the way out.
VQ_DECLARE_EXCEPTION(EAccountPasswordUnreachable, EVqException);

class TRunCredentials {
 public:
  // The INI file of the token store, and the limit of a password command
  // (PasswordCommandLimit); 0 or less: none.
  TRunCredentials(std::string iniPath, int32_t passwordCommandLimitMs)
      : iniPath_(std::move(iniPath)), commandLimitMs_(passwordCommandLimitMs) {}

  // The account's login password. Throws EPasswordCommandError or EAccountPasswordUnreachable;
  // a failure, too, is kept for the run and thrown again for the account's later mails.
  std::string Password(const TMailAccount& account);
  // The store of the OAuth tokens, opened at the first call.
  TSecretStore& Secrets();

 private:
  std::string FetchPassword(const TMailAccount& account);
  std::string KeyringPassword(const TMailAccount& account);

  std::string iniPath_;
  int32_t commandLimitMs_;
  struct TOutcome {
    std::string password;
    std::exception_ptr failure;
  };
  std::map<std::string, TOutcome> passwords_;  // by upper-cased account name
  std::unique_ptr<TSecretStore> secrets_;
};
