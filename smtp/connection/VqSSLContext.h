#pragma once
// The TLS library's client context built from TVqSSLOptions under the program's trust
// policy (platform/TlsTrust.h): the server is always verified, its chain must reach a
// trusted root (the system's, plus RootCertFile and VerifyDirs), and only TLS 1.2 and
// later are offered.
#include <openssl/ssl.h>

#include "smtp/connection/VqSSLOptions.h"

// Initialises the TLS library once per process. Raises EVqOSSLCouldNotLoadSSLLibrary;
// after a failure the next call tries again.
void VqLoadSSLLibrary();

class TVqSSLContext {
 public:
  // Loads the library and builds the context; raises the EVqOSSL... errors.
  explicit TVqSSLContext(const TVqSSLOptions& options);
  ~TVqSSLContext();
  TVqSSLContext(const TVqSSLContext&) = delete;
  TVqSSLContext& operator=(const TVqSSLContext&) = delete;

  SSL_CTX* Context() const { return context_; }

 private:
  SSL_CTX* context_ = nullptr;
};
