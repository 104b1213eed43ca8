#pragma once
// The settings of an account as command-line parameters ("/SERVER:smtp.example.org") and
// as questions on the terminal: one table, so both read a value the same way.
#include <string>
#include <vector>

#include "accounts/Account.h"

struct TAccountSetting {
  const char* key;                                    // "/SERVER:" and so on, matched without regard to case
  std::string prompt;                                 // the question on the terminal, without the current value
  bool (*asked)(const TMailAccount& account);         // whether the question fits the account
  std::string (*shown)(const TMailAccount& account);  // the current value, as it would be typed
  // Takes the typed value; returns why it cannot be taken, empty when it was.
  std::string (*apply)(TMailAccount& account, const std::string& value);
};

const std::vector<TAccountSetting>& AccountSettings();
// The setting whose key starts the parameter, or null.
const TAccountSetting* SettingOfParameter(const std::string& parameter);
// Why the account cannot be used as it stands (empty when it can), in the order the
// accounts dialog checks: server, user of a password login, sender name and address.
std::string AccountProblem(const TMailAccount& account);
// "STARTTLS" or "SSL/TLS", as the account connects.
std::string EncryptionName(const TMailAccount& account);
