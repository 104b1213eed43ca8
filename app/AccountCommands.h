#pragma once
// Accounts from the command line, through the same account store as the accounts dialog:
//   /ACCOUNTS                     list the accounts
//   /SETACCOUNT:name [settings]   create or change an account (settings: AccountSettings);
//                                 without settings, on a terminal, every setting is asked
//   /SETPASSWORD:name             the password from the terminal (not shown) or standard input
//   /TESTACCOUNT:name             connect, TLS and login, no mail
//   /DELETEACCOUNT:name           delete the account
#include <string>
#include <vector>

// True when the first parameter is one of the commands above.
bool IsAccountCommand(const std::vector<std::string>& parameters);
// Runs it; the exit code: 0 done, 1 refused or failed (a message on stderr says why).
int RunAccountCommand(const std::vector<std::string>& parameters);
