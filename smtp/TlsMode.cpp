/*
 * Port 465 overrides the field; any other value, even aeNone, means STARTTLS.
 */
#include "smtp/TlsMode.h"

TVqTlsMode ChooseTlsMode(int32_t encryption, int32_t port) {
  if (port == kImplicitTlsPort || encryption == aeImplicitTls) return TVqTlsMode::ImplicitTls;
  return TVqTlsMode::StartTls;
}
