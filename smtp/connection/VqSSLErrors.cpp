/*
 * Takes the oldest queued TLS library error as text and discards the rest.
 */
#include "smtp/connection/VqSSLErrors.h"

#include <openssl/err.h>

std::string VqSSLQueuedErrorText() {
  unsigned long error = ERR_get_error();
  if (error == 0) return {};
  char text[160];
  ERR_error_string_n(error, text, sizeof text);
  ERR_clear_error();
  return text;
}
