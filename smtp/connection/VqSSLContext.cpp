#include "smtp/connection/VqSSLContext.h"

#include <openssl/err.h>

#include <mutex>

#include "platform/ScopeGuard.h"
#include "platform/TlsTrust.h"
#include "smtp/connection/VqSSLErrors.h"

void VqLoadSSLLibrary() {
  static std::mutex lock;
  static bool loaded = false;
  std::lock_guard<std::mutex> guard(lock);
  if (loaded) return;
  if (OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr) != 1)
    throw EVqOSSLCouldNotLoadSSLLibrary("Could not load SSL library.");
  loaded = true;
}

TVqSSLContext::TVqSSLContext(const TVqSSLOptions& options) {
  VqLoadSSLLibrary();
  // This handler only ever connects, so there is no server role to build.
  if (options.Mode == sslmServer) throw EVqOSSLGetMethodError("Error getting SSL method.");
  ERR_clear_error();
  context_ = SSL_CTX_new(TLS_client_method());
  if (context_ == nullptr) VqRaiseSSLStepError<EVqOSSLCreatingContextError>("Error creating SSL context.");
  TScopeFailureGuard freeOnFailure([this] { SSL_CTX_free(context_); });
  // The program's trust policy (TLS 1.2 at least, the server verified against the system's
  // roots and the configured ones); a set of exactly TLS 1.2 also caps the version there.
  if (!ApplyTlsTrust(context_, {options.RootCertFile, options.VerifyDirs}))
    VqRaiseSSLStepError<EVqOSSLLoadingRootCertError>("Could not load root certificate.");
  if (options.SSLVersions == TVqSSLVersions{sslvTLSv1_2}) SSL_CTX_set_max_proto_version(context_, TLS1_2_VERSION);
  SSL_CTX_set_mode(context_, SSL_MODE_AUTO_RETRY);
  // SMTP frames its own data, so a peer that drops the connection without a
  // close-notify is a closed connection, not a TLS failure.
  SSL_CTX_set_options(context_, SSL_OP_IGNORE_UNEXPECTED_EOF);
  if (!options.CipherList.empty() && SSL_CTX_set_cipher_list(context_, options.CipherList.c_str()) <= 0)
    throw EVqOSSLSettingCipherError("SetCipher failed.");
  // The flags only ever add to the policy's check of the server.
  SSL_CTX_set_verify(context_, SSL_CTX_get_verify_mode(context_) | options.VerifyMode, nullptr);
  // A depth of 0 would refuse every chain with an intermediate, so only a real limit applies.
  if (options.VerifyDepth > 0) SSL_CTX_set_verify_depth(context_, options.VerifyDepth);
}

TVqSSLContext::~TVqSSLContext() { SSL_CTX_free(context_); }
