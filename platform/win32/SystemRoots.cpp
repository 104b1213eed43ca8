#include "platform/SystemRoots.h"

#include <windows.h>
// after windows.h, which they need
#include <wincrypt.h>
// after wincrypt.h: OpenSSL's headers take back the names wincrypt.h defines as macros
#include <openssl/err.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <initializer_list>

namespace {

enum class TStoreRole { Roots, Intermediates };

// Issued by itself: a possible root of a chain, for OpenSSL as for Windows.
bool SelfIssued(PCCERT_CONTEXT certificate) {
  const CERT_INFO* info = certificate->pCertInfo;
  return CertCompareCertificateName(X509_ASN_ENCODING, const_cast<CERT_NAME_BLOB*>(&info->Subject),
                                    const_cast<CERT_NAME_BLOB*>(&info->Issuer)) != FALSE;
}

// Every certificate of one system store (e.g. L"ROOT" of the machine) in OpenSSL's store. One
// the library cannot read is skipped: the store holds what Windows itself accepts, which may
// be more. An intermediate store lends its certificates for building chains up to a root; a
// self-issued one there is no root for Windows, so none becomes one here either.
bool LoadStore(X509_STORE* store, DWORD location, const wchar_t* name, TStoreRole role) {
  const HCERTSTORE system = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                                          location | CERT_STORE_READONLY_FLAG | CERT_STORE_OPEN_EXISTING_FLAG, name);
  if (system == nullptr) return false;
  for (PCCERT_CONTEXT certificate = nullptr;
       (certificate = CertEnumCertificatesInStore(system, certificate)) != nullptr;) {
    const unsigned char* bytes = certificate->pbCertEncoded;
    X509* x509 = d2i_X509(nullptr, &bytes, static_cast<long>(certificate->cbCertEncoded));
    if (x509 == nullptr) continue;
    if (role == TStoreRole::Roots || !SelfIssued(certificate))
      X509_STORE_add_cert(store, x509);  // a duplicate is refused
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

// The ROOT stores of the machine and the user, with the intermediates of their CA stores, which
// servers that send only their own certificate need. A store that does not exist is skipped;
// false when none could be opened. SSL_CERT_FILE and SSL_CERT_DIR are honoured as on POSIX
// when set; OpenSSL's compiled-in default folder is not loaded otherwise, since on Windows it
// is no place the system keeps its roots.
bool LoadSystemRoots(SSL_CTX* context) {
  X509_STORE* store = SSL_CTX_get_cert_store(context);
  bool opened = false;
  for (const DWORD location : {CERT_SYSTEM_STORE_LOCAL_MACHINE, CERT_SYSTEM_STORE_CURRENT_USER}) {
    opened |= LoadStore(store, location, L"ROOT", TStoreRole::Roots);
    opened |= LoadStore(store, location, L"CA", TStoreRole::Intermediates);
  }
  if (!opened) return false;
  if (Set("SSL_CERT_FILE") || Set("SSL_CERT_DIR")) return SSL_CTX_set_default_verify_paths(context) == 1;
  return true;
}

char PathListSeparator() { return ';'; }
