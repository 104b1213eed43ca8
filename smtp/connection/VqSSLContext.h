#pragma once
// The TLS library's client context built from TVqSSLOptions. The server is always
// verified: its chain must reach a trusted root (the system's default roots, which
// honour SSL_CERT_FILE and SSL_CERT_DIR, plus RootCertFile and VerifyDirs). Only
// TLS 1.2 and later are offered.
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
  void LoadRoots(const TVqSSLOptions& options);

  SSL_CTX* context_ = nullptr;
};
