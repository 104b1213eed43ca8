/*
 * Answers password requests from a cache kept for one run. The first request for an account goes
 * to its command, to the value loaded with the account or to the keyring, and the outcome, a
 * password or an exception, is replayed to later requests. The secret store is opened when the
 * keyring path or a caller first needs it, and both then share it.
 */
#include "accounts/RunCredentials.h"

#include "accounts/PasswordCommand.h"
#include "platform/AsciiText.h"

std::string TRunCredentials::Password(const TMailAccount& account) {
  const std::string key = UpperCaseAscii(account.Accountname);
  auto known = passwords_.find(key);
  if (known == passwords_.end()) {
    TOutcome outcome;
    try {
      outcome.password = FetchPassword(account);
    } catch (const EVqException&) {
      // Only an EVqException is remembered. Another exception leaves before the emplace, so the
      // next request fetches again.
      outcome.failure = std::current_exception();
    }
    known = passwords_.emplace(key, std::move(outcome)).first;
  }
  if (known->second.failure) std::rethrow_exception(known->second.failure);
  return known->second.password;
}

TSecretStore& TRunCredentials::Secrets() {
  // The pointer is never reset, so the returned reference lives as long as this object.
  if (!secrets_) secrets_ = OpenSecretStore(iniPath_);
  return *secrets_;
}

std::string TRunCredentials::FetchPassword(const TMailAccount& account) {
  if (!account.PasswordCommand.empty()) return RunPasswordCommand(account.PasswordCommand, commandLimitMs_);
  // The keyring's password was read at the load; it is missing when no keyring could be
  // used then. Sending without it would only earn a refusal that blames the password.
  if (account.PasswordInKeyring && account.SMTPPass.empty() && account.SMTPAuth != satNone &&
      account.OAuth.provider == okpNone)
    return KeyringPassword(account);
  // May be empty, for instance for an account without a login.
  return account.SMTPPass;
}

std::string TRunCredentials::KeyringPassword(const TMailAccount& account) {
  std::string cause = Secrets().MissingKeyring();
  if (cause.empty()) {
    if (auto password = Secrets().Read(account.Accountname, kKeyringPasswordName)) return *password;
    cause = Secrets().MissingKeyring();  // it may have stopped answering
    if (cause.empty()) cause = "dort ist für das Konto kein Passwort gespeichert";
  }
  throw EAccountPasswordUnreachable("Das Passwort des Accounts \"" + account.Accountname +
                                    "\" liegt im Schlüsselbund: " + cause +
                                    ". Bitte den Versand in der Sitzung des Benutzers starten oder das Passwort "
                                    "ohne Schlüsselbund speichern bzw. PasswordCommand verwenden.");
}
