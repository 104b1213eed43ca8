#include "smtp/connection/VqSSLContext.h"

#include <openssl/err.h>

#include <mutex>
#include <sstream>

#include "platform/ScopeGuard.h"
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
  // Older protocols are never offered; a set of exactly TLS 1.2 also caps it there.
  SSL_CTX_set_min_proto_version(context_, TLS1_2_VERSION);
  if (options.SSLVersions == TVqSSLVersions{sslvTLSv1_2}) SSL_CTX_set_max_proto_version(context_, TLS1_2_VERSION);
  SSL_CTX_set_mode(context_, SSL_MODE_AUTO_RETRY);
  // SMTP frames its own data, so a peer that drops the connection without a
  // close-notify is a closed connection, not a TLS failure.
  SSL_CTX_set_options(context_, SSL_OP_IGNORE_UNEXPECTED_EOF);
  LoadRoots(options);
  if (!options.CipherList.empty() && SSL_CTX_set_cipher_list(context_, options.CipherList.c_str()) <= 0)
    throw EVqOSSLSettingCipherError("SetCipher failed.");
  SSL_CTX_set_verify(context_, SSL_VERIFY_PEER | options.VerifyMode, nullptr);
  // A depth of 0 would refuse every chain with an intermediate, so only a real limit applies.
  if (options.VerifyDepth > 0) SSL_CTX_set_verify_depth(context_, options.VerifyDepth);
}

TVqSSLContext::~TVqSSLContext() { SSL_CTX_free(context_); }

void TVqSSLContext::LoadRoots(const TVqSSLOptions& options) {
  if (SSL_CTX_set_default_verify_paths(context_) != 1)
    VqRaiseSSLStepError<EVqOSSLLoadingRootCertError>("Could not load root certificate.");
  if (!options.RootCertFile.empty() &&
      SSL_CTX_load_verify_locations(context_, options.RootCertFile.c_str(), nullptr) != 1)
    VqRaiseSSLStepError<EVqOSSLLoadingRootCertError>("Could not load root certificate.");
  std::istringstream dirs(options.VerifyDirs);
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && SSL_CTX_load_verify_locations(context_, nullptr, dir.c_str()) != 1)
      VqRaiseSSLStepError<EVqOSSLLoadingRootCertError>("Could not load root certificate.");
}
