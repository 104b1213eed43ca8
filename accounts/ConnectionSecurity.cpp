/*
 * Turns stored encryption values, ports and command-line words into rows of one two-row table,
 * which the functions hand out by reference. StoredChoice goes by the field alone and
 * ChooseEncryption lets the port overrule it.
 */
#include "accounts/ConnectionSecurity.h"

#include <array>

#include "platform/AsciiText.h"

namespace {

// StartTlsChoice and ImplicitTlsChoice index these rows by position, so the order must not change.
const std::array<TEncryptionChoice, 2> kChoices = {{
    {aeStartTls, utUseRequireTLS, "STARTTLS", "STARTTLS (Standard, meist Port 587)", kSubmissionPort},
    {aeImplicitTls, utUseImplicitTLS, "SSL/TLS", "SSL/TLS (ab dem ersten Byte, Port 465)", kImplicitTlsPort},
}};

}  // namespace

std::span<const TEncryptionChoice> EncryptionChoices() { return kChoices; }
const TEncryptionChoice& StartTlsChoice() { return kChoices[0]; }
const TEncryptionChoice& ImplicitTlsChoice() { return kChoices[1]; }

const TEncryptionChoice& ChooseEncryption(int32_t encryption, int32_t port) {
  return port == kImplicitTlsPort ? ImplicitTlsChoice() : StoredChoice(encryption);
}

const TEncryptionChoice& StoredChoice(int32_t encryption) {
  return encryption == aeImplicitTls ? ImplicitTlsChoice() : StartTlsChoice();
}

std::optional<TVqAccountEncryption> ParseEncryption(const std::string& value) {
  const std::string upper = UpperCaseAscii(value);
  if (upper == "STARTTLS" || upper == "2") return aeStartTls;
  if (upper == "SSL" || upper == "TLS" || upper == "SSL/TLS" || upper == "1") return aeImplicitTls;
  return std::nullopt;
}

int32_t StoredAfterChoice(int32_t stored, const TEncryptionChoice& chosen) {
  // Stored 0 with STARTTLS picked stays 0; stored 1 becomes 2.
  return StoredChoice(stored).stored == chosen.stored ? stored : chosen.stored;
}

int32_t PortAfterChoice(int32_t port, const TEncryptionChoice& chosen) {
  // With STARTTLS picked, 465 becomes 587, while 25 or 2525 stays.
  for (const TEncryptionChoice& other : kChoices) {
    if (&other != &chosen && port == other.usualPort) return chosen.usualPort;
  }
  return port == 0 ? chosen.usualPort : port;
}
