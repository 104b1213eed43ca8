#include "tests/support/TestPki.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/TestPeerFiles.h"

namespace fs = std::filesystem;

const TestPki& TestPki::Get() {
  static const TestPki pki;
  return pki;
}

// One set of certificates serves every test process of a build: CTest runs each test in
// a process of its own, and making the set costs about a second. The first process makes
// it under a lock; the others wait for it and then find it complete.
TestPki::TestPki() {
  const fs::path base = fs::path(VQ_BINARY_DIR) / "test-pki";
  fs::create_directories(base);
  dir_ = (base / "pki").string();
#ifdef _WIN32
  // No shell here: the set is made on the build machine before the run (scripts/test-windows-core.sh).
  if (!fs::exists(CaCertFile()) || !fs::exists(Server().keyFile))
    throw std::runtime_error("TestPki: no test certificates in " + dir_ +
                             " (tests/servers/make_test_pki.sh makes them)");
#else
  const std::string lockPath = (base / "lock").string();
  int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0) throw std::runtime_error("TestPki: cannot lock " + lockPath);
  const std::string log = (base / "make.log").string();
  const std::string command =
      "'" + (TestServersDir() / "make_test_pki.sh").string() + "' '" + dir_ + "' >'" + log + "' 2>&1";
  const int status = std::system(command.c_str());
  ::close(lock);
  if (status != 0) {
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    throw std::runtime_error("TestPki: making the test certificates failed:\n" + text.str());
  }
#endif
}

TestPki::~TestPki() = default;

TestCertificate TestPki::Named(const char* name) const {
  return {dir_ + "/" + name + ".crt", dir_ + "/" + name + ".key"};
}

std::string TestPki::CaCertFile() const { return Named("ca").certFile; }
std::string TestPki::CaKeyFile() const { return Named("ca").keyFile; }
TestCertificate TestPki::Server() const { return Named("server"); }
TestCertificate TestPki::SelfSigned() const { return Named("selfsigned"); }
TestCertificate TestPki::Expired() const { return Named("expired"); }
TestCertificate TestPki::OtherName() const { return Named("othername"); }
TestCertificate TestPki::CommonNameOnly() const { return Named("commonname"); }

void TestPki::TrustInEnvironment() const {
#ifdef _WIN32
  _putenv_s("SSL_CERT_FILE", CaCertFile().c_str());
#else
  setenv("SSL_CERT_FILE", CaCertFile().c_str(), 1);
#endif
}
