/*
 * Starts a Python server script as a child process, learns its port and ends it again. Start
 * passes the script the path of a ready file, launches it and polls that file until a positive
 * number appears, the child ends or the time is up. On POSIX, pid_ carries the state between the
 * steps: it is positive while there is a child still to be reaped and -1 otherwise. Log and the
 * error thrown by Start read the same log file in the work folder.
 */
#include "tests/support/PythonServerProcess.h"

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "tests/support/TempDir.h"
#include "tests/support/TestPeerFiles.h"

#ifndef _WIN32
extern char** environ;
#endif

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadFileOrEmpty(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

PythonServerProcess::PythonServerProcess(const std::string& prefix, std::string name, bool graceful)
    : workDir_(MakeTempDir(prefix)), name_(std::move(name)), graceful_(graceful) {}

PythonServerProcess::~PythonServerProcess() {
  // The process goes first, so that it no longer writes into the folder being removed; the
  // error_code overload then keeps a failed removal from throwing out of the destructor.
  Stop();
  std::error_code ignored;
  fs::remove_all(workDir_, ignored);
}

#ifndef _WIN32
void PythonServerProcess::Stop() {
  if (pid_ > 0) {
    bool ended = false;
    if (graceful_) {
      kill(pid_, SIGTERM);
      const auto deadline = std::chrono::steady_clock::now() + 5s;
      // With WNOHANG, waitpid returns 0 while the child still runs; the pid (now reaped) or -1
      // ends the loop.
      while (!(ended = waitpid(pid_, nullptr, WNOHANG) != 0) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    }
    if (!ended) {
      kill(pid_, SIGKILL);
      // SIGKILL cannot be caught, so this wait is short; it reaps the child, which would otherwise
      // stay a zombie.
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }
}

void PythonServerProcess::Launch(std::vector<std::string> command, const std::string& logFile) {
  std::vector<char*> argv;
  // argv points into the strings of command, which must therefore stay unchanged until posix_spawn
  // returns.
  for (std::string& argument : command) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // File actions run in the order they were added: stdout must already be the log file when stderr
  // is made a copy of it.
  posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
  const int spawned = posix_spawn(&pid_, argv[0], &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) {
    // After a failed spawn the content of pid_ is unspecified; -1 keeps Stop from signalling some
    // other process.
    pid_ = -1;
    throw std::runtime_error(name_ + ": cannot start /usr/bin/python3");
  }
}

bool PythonServerProcess::Ended() {
  // A successful waitpid frees the pid for reuse, so it is forgotten at once.
  if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
  return pid_ <= 0;
}
#endif

int PythonServerProcess::Start(const std::string& script, std::vector<std::string> arguments) {
  const std::string readyFile = workDir_ + "/ready";
  std::vector<std::string> command = {"/usr/bin/python3", (TestServersDir() / script).string(), "--ready-file",
                                      readyFile};
  command.insert(command.end(), arguments.begin(), arguments.end());
  Launch(std::move(command), workDir_ + "/server.log");

  // Python and its modules take a moment to load, more on a busy machine.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline) {
    // atoi gives 0 for a missing or empty file, which means keep waiting.
    if (const int port = std::atoi(ReadFileOrEmpty(readyFile).c_str()); port > 0) return port;
    if (Ended()) break;
    std::this_thread::sleep_for(20ms);
  }
  throw std::runtime_error(name_ + ": the server did not start:\n" + Log());
}

std::string PythonServerProcess::Log() const { return ReadFileOrEmpty(workDir_ + "/server.log"); }
