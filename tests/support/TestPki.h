#pragma once
// Certificates for TLS tests, made once per test process with the openssl command line
// (tests/servers/make_test_pki.sh) in the build tree, shared by all test processes.
//
//   const TestPki& pki = TestPki::Get();     // throws std::runtime_error if openssl fails
//   pki.TrustInEnvironment();                // SSL_CERT_FILE = the test CA, for client and children
//   ScriptedServer server(..., pki.Server());
//
// Every server certificate uses a P-256 key. Server(), SelfSigned() and Expired() name
// DNS "localhost" and IP 127.0.0.1; OtherName() names only "other.invalid"; CommonNameOnly()
// has the subject common name "localhost" and no subjectAltName at all.
#include <string>

struct TestCertificate {
  std::string certFile;  // PEM certificate
  std::string keyFile;   // PEM private key, unencrypted
};

class TestPki {
 public:
  static const TestPki& Get();

  const std::string& Dir() const { return dir_; }
  std::string CaCertFile() const;  // the test CA alone: also the bundle for SSL_CERT_FILE
  std::string CaKeyFile() const;
  TestCertificate Server() const;          // signed by the CA, valid now
  TestCertificate SelfSigned() const;      // not signed by the CA
  TestCertificate Expired() const;         // signed by the CA, valid only during 2020
  TestCertificate OtherName() const;       // signed by the CA, valid now, wrong name
  TestCertificate CommonNameOnly() const;  // signed by the CA, valid now, name only in the subject

  // Sets SSL_CERT_FILE to the CA so that OpenSSL's default verify paths trust it
  // (in this process and in every child started afterwards).
  void TrustInEnvironment() const;

  TestPki(const TestPki&) = delete;
  TestPki& operator=(const TestPki&) = delete;
  ~TestPki();

 private:
  TestPki();
  TestCertificate Named(const char* name) const;

  std::string dir_;
};
