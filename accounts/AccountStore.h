#pragma once
// Loading and saving AccountTable in the INI file at IniFilePath: one section
// "ACCOUNT-" + name per account.
#include <functional>
#include <string>

#include "accounts/Account.h"

// Rebuilds AccountTable from the file, in the order of its sections. A file without any
// section (or no file) gets the default account "DEMO1", which is saved; when it cannot
// be saved it is kept in memory for this run. Ends by calling the loaded handler.
void LoadAccounts();
// As LoadAccounts, but a file without accounts stays as it is (or absent) and gives an
// empty table: the command line creates no example account.
void LoadStoredAccounts();
// Writes every record of AccountTable. A record whose name changed since the load has
// its old section erased, so that the old name does not come back as a second account.
void SaveAccounts();
// Erases the account of this name from the file; AccountTable stays as it is until the
// next load.
void DeleteAccount(const std::string& name);
// Called after every load, so the windows can refill their account lists and clear the
// account choice.
void SetAccountsLoadedHandler(std::function<void()> handler);

// "satNone", "satDefault", "satSASL": the texts of the file and of the log.
std::string AuthenticationTypeName(TVqSMTPAuthenticationType type);
// A value of the file: "SATDEFAULT", "LOGIN", "ATLOGIN" (any case) give satDefault,
// "SATSASL" gives satSASL, anything else satNone.
TVqSMTPAuthenticationType ParseAuthenticationType(const std::string& value);
