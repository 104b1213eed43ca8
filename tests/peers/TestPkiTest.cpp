// The test certificates verify, or fail to verify, exactly as the TLS tests rely on.
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <string>

#include "tests/support/TestPki.h"

namespace {

// Returns null if the file cannot be opened or holds no PEM certificate; otherwise the caller owns
// the result.
X509* ReadCertificate(const std::string& path) {
  FILE* file = fopen(path.c_str(), "r");
  if (!file) return nullptr;
  X509* cert = PEM_read_X509(file, nullptr, nullptr, nullptr);
  fclose(file);
  return cert;
}

// Verifies like a client that trusts only the test CA and checks the host or IP against
// the subjectAltName alone.
int VerifyFor(const TestCertificate& certificate, const std::string& host, bool isIp) {
  // The context declared further down refers to this certificate and to the store without owning
  // them. Locals are destroyed in reverse order, so it is freed first; keep the declarations in
  // this order.
  std::unique_ptr<X509, decltype(&X509_free)> cert(ReadCertificate(certificate.certFile), X509_free);
  std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), X509_STORE_free);
  // The ASSERT macros need a function returning void, so a failure here is recorded and the
  // function goes on.
  EXPECT_NE(cert, nullptr);
  EXPECT_EQ(X509_STORE_load_file(store.get(), TestPki::Get().CaCertFile().c_str()), 1);
  std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> ctx(X509_STORE_CTX_new(), X509_STORE_CTX_free);
  X509_STORE_CTX_init(ctx.get(), store.get(), cert.get(), nullptr);
  // The parameters belong to the context and must not be freed; they have to be set before
  // X509_verify_cert runs.
  X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx.get());
  X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
  if (isIp)
    X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
  else
    X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0);
  // Without this flag OpenSSL may fall back to the common name when the certificate has no DNS
  // name in its subjectAltName, and the "common name only" case could then verify.
  X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NEVER_CHECK_SUBJECT);
  if (X509_verify_cert(ctx.get()) == 1) return X509_V_OK;
  // With no verify callback set, checking stops at the first error, so each case can expect a
  // single code.
  return X509_STORE_CTX_get_error(ctx.get());
}

struct Case {
  const char* name;
  // A pointer to a member function lets the table name a certificate without needing the TestPki
  // object yet.
  TestCertificate (TestPki::*certificate)() const;
  int forLocalhost;
  int forLoopbackIp;
};

TEST(TestPkiTest, CertificatesVerifyAsIntended) {
  const Case cases[] = {
      {"server", &TestPki::Server, X509_V_OK, X509_V_OK},
      {"self-signed", &TestPki::SelfSigned, X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT,
       X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT},
      {"expired", &TestPki::Expired, X509_V_ERR_CERT_HAS_EXPIRED, X509_V_ERR_CERT_HAS_EXPIRED},
      {"other name", &TestPki::OtherName, X509_V_ERR_HOSTNAME_MISMATCH, X509_V_ERR_IP_ADDRESS_MISMATCH},
      {"common name only", &TestPki::CommonNameOnly, X509_V_ERR_HOSTNAME_MISMATCH, X509_V_ERR_IP_ADDRESS_MISMATCH},
  };
  const TestPki& pki = TestPki::Get();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestCertificate certificate = (pki.*c.certificate)();
    // Host and address are checked separately because the same mismatch has a different error code
    // for each.
    EXPECT_EQ(VerifyFor(certificate, "localhost", false), c.forLocalhost);
    EXPECT_EQ(VerifyFor(certificate, "127.0.0.1", true), c.forLoopbackIp);
  }
}

}  // namespace
