#include "tests/support/TestPki.h"

#include "tests/support/TestPeerFiles.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

const TestPki& TestPki::Get()
{
  static const TestPki pki;
  return pki;
}

TestPki::TestPki()
{
  std::string pattern = (fs::temp_directory_path() / "vq-test-pki.XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    throw std::runtime_error("TestPki: cannot create a temporary directory");
  dir_ = pattern;

  const std::string log = dir_ + "/make.log";
  const std::string command = "'" + (TestServersDir() / "make_test_pki.sh").string() + "' '" + dir_ +
                              "/pki' >'" + log + "' 2>&1";
  if (std::system(command.c_str()) != 0) {
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    throw std::runtime_error("TestPki: making the test certificates failed:\n" + text.str());
  }
  dir_ += "/pki";
}

TestPki::~TestPki()
{
  std::error_code ignored;
  fs::remove_all(fs::path(dir_).parent_path(), ignored);
}

TestCertificate TestPki::Named(const char* name) const
{
  return {dir_ + "/" + name + ".crt", dir_ + "/" + name + ".key"};
}

std::string TestPki::CaCertFile() const { return Named("ca").certFile; }
std::string TestPki::CaKeyFile() const { return Named("ca").keyFile; }
TestCertificate TestPki::Server() const { return Named("server"); }
TestCertificate TestPki::SelfSigned() const { return Named("selfsigned"); }
TestCertificate TestPki::Expired() const { return Named("expired"); }
TestCertificate TestPki::OtherName() const { return Named("othername"); }

void TestPki::TrustInEnvironment() const
{
  setenv("SSL_CERT_FILE", CaCertFile().c_str(), 1);
}
