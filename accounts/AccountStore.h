#pragma once
// Loading and saving the accounts in the INI file: one section "ACCOUNT-" + name per account.
#include <functional>
#include <string>

#include "accounts/Account.h"

// The INI file, the accounts read from it, and who is told after every load.
struct TAccountStore {
  std::string iniPath;  // full path of "Velquint.ini"
  TAccountTable accounts;
  // Called after every load, so the windows can refill their account lists and the account
  // choice can be cleared.
  std::function<void()> loaded;
};

// Rebuilds the accounts from the file, in the order of its sections. A file without any
// section (or no file) gets the default account "DEMO1", which is saved; when it cannot
// be saved it is kept in memory for this run. Ends by calling the loaded handler.
void LoadAccounts(TAccountStore& store);
// As LoadAccounts, but a file without accounts stays as it is (or absent) and gives an
// empty table: the command line creates no example account.
void LoadStoredAccounts(TAccountStore& store);
// Writes every record of the accounts. A record whose name changed since the load has
// its old section erased, so that the old name does not come back as a second account.
void SaveAccounts(TAccountStore& store);
// Erases the account of this name from the file; the accounts in memory stay as they are
// until the next load.
void DeleteAccount(const TAccountStore& store, const std::string& name);

// "satNone", "satDefault", "satSASL": the texts of the file and of the log.
std::string AuthenticationTypeName(TVqSMTPAuthenticationType type);
// A value of the file: "SATDEFAULT", "LOGIN", "ATLOGIN" (any case) give satDefault,
// "SATSASL" gives satSASL, anything else satNone.
TVqSMTPAuthenticationType ParseAuthenticationType(const std::string& value);
