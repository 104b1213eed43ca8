#pragma once
// The TLS settings of a TLS-capable I/O handler.
#include <set>
#include <string>

enum TVqSSLVersion { sslvSSLv2, sslvSSLv23, sslvSSLv3, sslvTLSv1, sslvTLSv1_1, sslvTLSv1_2 };
using TVqSSLVersions = std::set<TVqSSLVersion>;

enum TVqSSLMode { sslmUnassigned = 0, sslmClient = 1, sslmServer = 2, sslmBoth = 3 };

// Verification flags with the library's values; they only ever add to the server check.
enum TVqSSLVerifyFlag { sslvrfPeer = 1, sslvrfFailIfNoPeerCert = 2, sslvrfClientOnce = 4 };

class TVqSSLOptions {
 public:
  TVqSSLVersion Method() const { return method_; }
  // Also sets SSLVersions: every version for sslvSSLv23, else that version alone.
  void SetMethod(TVqSSLVersion method);
  TVqSSLVersions SSLVersions = {sslvTLSv1};

  TVqSSLMode Mode = sslmUnassigned;
  int VerifyMode = 0;        // TVqSSLVerifyFlag bits
  int VerifyDepth = 0;       // longest chain accepted; 0 or less: the library's limit
  std::string RootCertFile;  // extra trusted roots (PEM)
  std::string VerifyDirs;    // extra directories of trusted roots, separated by PathListSeparator()
  std::string CipherList;    // empty: the library's default list

 private:
  TVqSSLVersion method_ = sslvTLSv1;
};
