#include "platform/SystemRoots.h"

#include <windows.h>
// after windows.h, which they need
#include <wincrypt.h>
// after wincrypt.h: OpenSSL's headers take back the names wincrypt.h defines as macros
#include <openssl/err.h>
#include <openssl/x509.h>

#include <cstdlib>

namespace {

// Every certificate of the system store (e.g. L"ROOT") in OpenSSL's store. One the library
// cannot read is skipped: the store holds what Windows itself accepts, which may be more.
bool LoadStore(X509_STORE* store, const wchar_t* name) {
  const HCERTSTORE system = CertOpenSystemStoreW(0, name);
  if (system == nullptr) return false;
  for (PCCERT_CONTEXT certificate = nullptr;
       (certificate = CertEnumCertificatesInStore(system, certificate)) != nullptr;) {
    const unsigned char* bytes = certificate->pbCertEncoded;
    X509* x509 = d2i_X509(nullptr, &bytes, static_cast<long>(certificate->cbCertEncoded));
    if (x509 == nullptr) continue;
    X509_STORE_add_cert(store, x509);  // a duplicate is refused, which does no harm
    X509_free(x509);
  }
  CertCloseStore(system, 0);
  ERR_clear_error();  // what was skipped is no failure
  return true;
}

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

// The ROOT store of the user, which includes the machine's roots. SSL_CERT_FILE and
// SSL_CERT_DIR are honoured as on POSIX when set; OpenSSL's compiled-in default folder is not
// loaded otherwise, since on Windows it is no place the system keeps its roots.
bool LoadSystemRoots(SSL_CTX* context) {
  if (!LoadStore(SSL_CTX_get_cert_store(context), L"ROOT")) return false;
  if (Set("SSL_CERT_FILE") || Set("SSL_CERT_DIR")) return SSL_CTX_set_default_verify_paths(context) == 1;
  return true;
}

char PathListSeparator() { return ';'; }
