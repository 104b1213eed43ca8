/*
 * Reads the test CA to compute its subject hash and copies its PEM file under the name OpenSSL
 * looks for.
 */
#include "tests/support/HashedRoots.h"

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "tests/support/TestPki.h"

void PutHashedTestCa(const std::string& folder) {
  const std::string ca = TestPki::Get().CaCertFile();
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(ca.c_str(), "r"), std::fclose);
  if (!file) throw std::runtime_error("cannot read " + ca);
  std::unique_ptr<X509, void (*)(X509*)> certificate(PEM_read_X509(file.get(), nullptr, nullptr, nullptr), X509_free);
  if (!certificate) throw std::runtime_error("no certificate in " + ca);
  char name[16];
  // Eight padded hex digits, ".0" and the terminator take 11 of the 16 bytes.
  std::snprintf(name, sizeof name, "%08lx.0", X509_subject_name_hash(certificate.get()));
  std::filesystem::copy_file(ca, std::filesystem::path(folder) / name);
}
