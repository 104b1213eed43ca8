#pragma once
// An account's encryption and login choices: the values the INI file stores, the usual
// ports, the names the accounts dialog and the command line show, and the one rule that
// turns the stored choice and the port into the way the SMTP connection starts. Plain text
// is never a choice.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "accounts/Account.h"
#include "smtp/AuthenticationType.h"
#include "smtp/connection/VqExplicitTLSClient.h"

// The login choices in the order of the accounts dialog (the INI file stores their names).
inline constexpr TVqSMTPAuthenticationType kAuthenticationTypes[] = {satNone, satDefault, satSASL};

inline constexpr int32_t kSmtpPort = 25;  // an account without a stored port
inline constexpr int32_t kImplicitTlsPort = 465;
inline constexpr int32_t kSubmissionPort = 587;

struct TEncryptionChoice {
  TVqAccountEncryption stored;  // what choosing it writes to the file
  TVqUseTLS mode;               // how the SMTP client starts the connection
  const char* name;             // shown and accepted on the command line
  const char* label;            // the accounts dialog's item
  int32_t usualPort;
};

// In the order of the accounts dialog: STARTTLS first, as the default.
std::span<const TEncryptionChoice> EncryptionChoices();
const TEncryptionChoice& StartTlsChoice();
const TEncryptionChoice& ImplicitTlsChoice();

// The rule: port 465 is implicit TLS whatever the field says (nothing else works there);
// otherwise the stored value 1 is, and every other value (0, 2, unknown) is STARTTLS.
const TEncryptionChoice& ChooseEncryption(int32_t encryption, int32_t port);

// The dialog's item for a stored value, regardless of the port.
const TEncryptionChoice& StoredChoice(int32_t encryption);

// A command-line value: STARTTLS or 2; SSL, TLS, SSL/TLS or 1 (any case). nullopt when unknown.
std::optional<TVqAccountEncryption> ParseEncryption(const std::string& value);

// The stored value once the user picks `chosen`: "Keine" (0) from older files already
// means STARTTLS and stays as it is.
int32_t StoredAfterChoice(int32_t stored, const TEncryptionChoice& chosen);

// The port once the user picks `chosen`: its usual one, unless the port is one of the
// user's own (a new record starts with 0; the other choice's usual port is not one's own).
int32_t PortAfterChoice(int32_t port, const TEncryptionChoice& chosen);
