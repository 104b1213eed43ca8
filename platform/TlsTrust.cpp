/*
 * Sets up certificate checking on OpenSSL objects at two levels: ApplyTlsTrust gives a whole
 * context its roots, minimum version and peer verification, while RequireTlsPeerName ties one set
 * of verification parameters to the expected host.
 */
#include "platform/TlsTrust.h"

#include <openssl/x509v3.h>

#include <sstream>

#include "platform/SystemRoots.h"

std::vector<std::string> SplitPathList(const std::string& list) {
  std::vector<std::string> items;
  std::istringstream parts(list);
  for (std::string item; std::getline(parts, item, PathListSeparator());)
    if (!item.empty()) items.push_back(item);
  return items;
}

bool ApplyTlsTrust(SSL_CTX* context, const TTlsTrust& trust) {
  // A fresh store: a library that filled the context with roots of its own choosing (libcurl
  // with its built-in bundle) trusts exactly what every other client of the program trusts.
  X509_STORE* store = X509_STORE_new();
  if (store == nullptr) return false;
  // The context takes over the store and frees the previous one, so the exits below need not free
  // it. Roots must be loaded after this call, or they would go into the store being dropped.
  SSL_CTX_set_cert_store(context, store);
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  if (!LoadSystemRoots(context)) return false;
  if (!trust.rootCertFile.empty() && SSL_CTX_load_verify_locations(context, trust.rootCertFile.c_str(), nullptr) != 1)
    return false;
  for (const std::string& dir : SplitPathList(trust.verifyDirs))
    if (SSL_CTX_load_verify_locations(context, nullptr, dir.c_str()) != 1) return false;
  return true;
}

bool IsAddressLiteral(const std::string& host) {
  ASN1_OCTET_STRING* address = a2i_IPADDRESS(host.c_str());
  ASN1_OCTET_STRING_free(address);
  return address != nullptr;
}

int RequireTlsPeerName(X509_VERIFY_PARAM* param, const std::string& host, bool isAddress) {
  // Without this flag OpenSSL falls back to the common name when the certificate has no DNS name
  // in its subjectAltName.
  X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NEVER_CHECK_SUBJECT);
  return isAddress ? X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str())
                   : X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size());
}
