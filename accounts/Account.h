#pragma once
// One SMTP account and the table of all accounts.
#include <cstdint>
#include <string>
#include <vector>

#include "accounts/OAuthSettings.h"
#include "smtp/AuthenticationType.h"

// The stored values of an account's encryption field. "Keine" and "STARTTLS" both mean the
// upgrade is required; files of older versions hold either (accounts/ConnectionSecurity.h).
enum TVqAccountEncryption : int32_t { aeNone = 0, aeImplicitTls = 1, aeStartTls = 2 };

// The INI file keeps each account in a section of this prefix and the account's name.
constexpr const char* kAccountSectionPrefix = "ACCOUNT-";

struct TMailAccount {
  std::string Accountname;
  std::string SMTPServer;
  int32_t SMTPPort = 25;
  TVqSMTPAuthenticationType SMTPAuth = satNone;
  std::string SMTPUser;
  std::string SMTPPass;  // clear text in memory only
  std::string SenderRealname;
  std::string SenderEmail;
  int32_t Encryption = aeNone;  // a TVqAccountEncryption value, or an unknown one from the file
  // The OAuth login; provider okpNone means the account logs in with its password.
  TOAuthSettings OAuth;
  // A command whose first output line is the password (for secrets kept elsewhere); empty: none.
  std::string PasswordCommand;
  // The user chose to keep the password in the desktop keyring; the file keeps it only
  // when no keyring answered at the save.
  bool PasswordInKeyring = false;
  // Name of the section the record was loaded from (empty for a new record), so that a
  // renamed account's old section can be removed on save.
  std::string loadedSection;
};

// The accounts of a run, in the order of the INI file's sections.
using TAccountTable = std::vector<TMailAccount>;
// The index of the first account whose name equals the name (letter case ignored); -1 when
// there is none.
int AccountIndexOf(const TAccountTable& accounts, const std::string& name);
