#include "tests/support/RunVelquint.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/TempDir.h"

// Running a program is the system's: below for POSIX, in win32/RunProgram.cpp for Windows.
#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

extern char** environ;

namespace {

std::vector<std::string> ChildEnvironment(const TRunOptions& options) {
  std::vector<std::string> env;
  auto overridden = [&](const std::string& entry) {
    std::string name = entry.substr(0, entry.find('='));
    if (name == "DISPLAY" || name == "WAYLAND_DISPLAY") return true;
    for (const auto& [key, value] : options.environment) {
      if (key == name) return true;
    }
    return false;
  };
  for (char** e = environ; *e != nullptr; ++e) {
    if (!overridden(*e)) env.emplace_back(*e);
  }
  for (const auto& [key, value] : options.environment) env.push_back(key + "=" + value);
  return env;
}

std::vector<char*> PointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The child is started with posix_spawn, never with fork: the test programs run several
// threads, and a forked child that allocates before exec can wait for ever on a lock
// another thread held at the fork (the sanitizers' allocator does not release it).
pid_t SpawnChild(const TRunOptions& options, const std::string& binary, int outFd, int errFd,
                 std::vector<std::string>& args, std::vector<std::string>& env) {
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  ::posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  if (!options.workingDirectory.empty())
    ::posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
  std::vector<char*> argv = PointersTo(args);
  std::vector<char*> envp = PointersTo(env);
  pid_t pid = -1;
  const int error = ::posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + binary + ": " + std::strerror(error));
  return pid;
}

// The stacks of every thread of a process that is still running, as gdb prints them.
std::string ThreadStacks(pid_t pid) {
  TRunResult dump = RunProgram({.arguments = {"-batch", "-nx", "-p", std::to_string(pid), "-ex", "thread apply all bt"},
                                .timeoutMs = 60000,
                                .binary = "/usr/bin/gdb"},
                               "");
  if (dump.timedOut) return "gdb did not finish\n";
  return dump.out + dump.err;
}

// Reads both pipes until they close or the time is up.
bool CollectOutput(int outFd, int errFd, int timeoutMs, TRunResult& result) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (::poll(fds, 2, static_cast<int>(left.count())) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open;
      }
    }
  }
  return true;
}

}  // namespace

TRunResult RunProgram(const TRunOptions& options, const std::string& defaultBinary) {
  const std::string binary = options.binary.empty() ? defaultBinary : options.binary;
  std::vector<std::string> args = {binary};
  args.insert(args.end(), options.arguments.begin(), options.arguments.end());
  std::vector<std::string> env = ChildEnvironment(options);

  int outPipe[2], errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = SpawnChild(options, binary, outPipe[1], errPipe[1], args, env);
  ::close(outPipe[1]);
  ::close(errPipe[1]);

  std::thread watcher;
  if (options.whileRunning) watcher = std::thread(options.whileRunning, static_cast<int>(pid));
  TRunResult result;
  if (!CollectOutput(outPipe[0], errPipe[0], options.timeoutMs, result)) {
    result.timedOut = true;
    // gdb is absent on some machines: then the stacks are simply missing.
    if (binary != "/usr/bin/gdb" && ::access("/usr/bin/gdb", X_OK) == 0) {
      result.stacks = ThreadStacks(pid);
      std::fprintf(stderr, "%s did not end within %d ms; its threads:\n%s\n", binary.c_str(), options.timeoutMs,
                   result.stacks.c_str());
    }
    ::kill(pid, SIGKILL);
  }
  ::close(outPipe[0]);
  ::close(errPipe[0]);
  // Joined before the child is reaped, so that its pid cannot be reused meanwhile.
  if (watcher.joinable()) watcher.join();
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!result.timedOut && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

#endif

TScratchDir::TScratchDir() : path_(MakeTempDir("vq-test")) {}

namespace {

// Removes the tree entry by entry, each tried once; true when it is gone. GCC 12's
// std::filesystem::remove_all on Windows keeps trying a file it cannot delete and never returns.
bool RemoveTree(const std::filesystem::path& path) {
  std::error_code error;
  if (std::filesystem::is_directory(std::filesystem::symlink_status(path, error))) {
    std::filesystem::directory_iterator entry(path, error), end;
    for (; !error && entry != end; entry.increment(error)) RemoveTree(entry->path());
  }
  std::filesystem::remove(path, error);
  return !error;
}

}  // namespace

TScratchDir::~TScratchDir() {
  // Windows refuses to delete a program's file for a moment after the program has ended (it
  // still maps it): the folder is tried again for up to five seconds before it is left behind.
  for (int attempt = 0; attempt < 50 && !RemoveTree(path_); ++attempt)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// The names are UTF-8, as the program takes them; on Windows a plain string would be read in
// the ANSI code page.
static std::filesystem::path Utf8Path(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

std::string TScratchDir::Write(const std::string& name, const std::string& bytes) const {
  std::string path = File(name);
  std::ofstream file(Utf8Path(path), std::ios::binary | std::ios::trunc);
  file << bytes;
  if (!file.flush()) throw std::runtime_error("cannot write " + path);
  return path;
}

std::string TScratchDir::Read(const std::string& name) const {
  std::ifstream file(Utf8Path(File(name)), std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}
