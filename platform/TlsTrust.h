#pragma once
// The one TLS trust policy of the program, for every TLS client it has (the SMTP connection,
// the HTTPS requests of OAuth): the server's certificate chain must reach a trusted root, the
// certificate must name the host in its subjectAltName (never in the subject's common name,
// RFC 6125/9525), and only TLS 1.2 and later are offered. Trusted roots are the system's
// (SystemRoots.h) plus the extra ones configured here.
#include <openssl/ssl.h>

#include <string>
#include <vector>

// Roots trusted beyond the system's.
struct TTlsTrust {
  std::string rootCertFile;  // a PEM file of roots; empty: none
  std::string verifyDirs;    // folders of hashed roots, separated by PathListSeparator()
};

// The folders of a verifyDirs list, empty items left out.
std::vector<std::string> SplitPathList(const std::string& list);

// Puts the policy on a client context: TLS 1.2 at least, the server verified, and as roots
// exactly the system's and trust's (whatever the context trusted before is dropped). False
// when a root source could not be loaded; the library's reason is then queued.
bool ApplyTlsTrust(SSL_CTX* context, const TTlsTrust& trust);

// Whether host is a literal IPv4 or IPv6 address (without brackets).
bool IsAddressLiteral(const std::string& host);

// Lets verification accept only a certificate whose subjectAltName names host: a DNS name, or
// a literal address when isAddress. 1 on success, as OpenSSL's calls.
int RequireTlsPeerName(X509_VERIFY_PARAM* param, const std::string& host, bool isAddress);
