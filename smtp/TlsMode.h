#pragma once
// Which TLS an account gets: the one place that turns the stored encryption choice and the
// port into the way the connection starts. Plain text is never a choice.
#include <cstdint>

// The stored values of an account's encryption field. "Keine" and "STARTTLS" both mean the
// upgrade is required; files of older versions hold either.
enum TVqAccountEncryption : int32_t { aeNone = 0, aeImplicitTls = 1, aeStartTls = 2 };

enum class TVqTlsMode {
  StartTls,     // plain greeting, then STARTTLS, which the server must offer
  ImplicitTls,  // TLS from the first byte; a server that greets in clear gets STARTTLS instead
};

inline constexpr int32_t kImplicitTlsPort = 465;

// Port 465 is implicit TLS whatever the field says: nothing else works there.
TVqTlsMode ChooseTlsMode(int32_t encryption, int32_t port);
