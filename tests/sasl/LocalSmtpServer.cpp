/*
 * Runs a Python SMTP server as a child process with its own temporary directory, which holds the
 * ready file and the received mail. The constructor spawns the child, then polls until a port
 * number can be read from the ready file, so a finished object has a nonzero port. Stop() ends the
 * child before it deletes the directory, and both the destructor and the constructor's failure
 * paths use it.
 */
#include "tests/sasl/LocalSmtpServer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "tests/support/TestPeerFiles.h"
#include "tests/support/TestPki.h"

extern char** environ;

LocalSmtpServer::LocalSmtpServer(const std::string& user, const std::string& password, const std::string& mechanisms) {
  char pattern[] = "/tmp/vq-sasl-server-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("no temporary directory for the SMTP server");
  dir_ = pattern;
  const TestCertificate certificate = TestPki::Get().Server();
  const std::string readyFile = (dir_ / "port").string();
  std::vector<std::string> arguments = {"/usr/bin/python3",
                                        (TestServersDir() / "smtp_server.py").string(),
                                        "--cert", certificate.certFile,
                                        "--key", certificate.keyFile,
                                        "--output", (dir_ / "mail").string(),
                                        "--user", user,
                                        "--password", password,
                                        "--mechanisms", mechanisms,
                                        "--ready-file", readyFile};
  std::vector<char*> argv;
  // The pointers lead into the strings of arguments, so that vector must stay unchanged until
  // posix_spawn has returned.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  // Credentials on the command line are UTF-8; the server must read them so in any locale.
  setenv("PYTHONUTF8", "1", 1);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  int failed = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) {
    pid_ = -1;
    std::filesystem::remove_all(dir_);
    throw std::runtime_error("cannot start " + arguments[0]);
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (port_ == 0) {
    int status = 0;
    // With WNOHANG the call returns 0 while the child runs. Once it returns the pid, the child is
    // reaped, so pid_ is cleared before Stop() could signal or await it again.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      Stop();
      throw std::runtime_error("the SMTP server ended before it listened");
    }
    if (std::chrono::steady_clock::now() > deadline) {
      // A constructor that throws gets no destructor call, so the cleanup is done by hand.
      Stop();
      throw std::runtime_error("the SMTP server did not start listening");
    }
    // A missing or empty file leaves port_ at 0, and the loop goes on.
    std::ifstream(readyFile) >> port_;
    if (port_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

LocalSmtpServer::~LocalSmtpServer() { Stop(); }

void LocalSmtpServer::Stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(dir_, ignored);
}

std::vector<std::filesystem::path> LocalSmtpServer::Messages() const {
  std::vector<std::filesystem::path> messages;
  std::error_code missing;
  // If the mail directory does not exist, the iterator equals end and the result is empty. The
  // order of the entries is unspecified.
  for (const auto& entry : std::filesystem::directory_iterator(dir_ / "mail", missing)) {
    if (entry.path().extension() == ".eml") messages.push_back(entry.path());
  }
  return messages;
}
