#include "platform/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace {

// Both ends closed on exec, so that only the descriptors handed on on purpose reach the program.
struct TPipe {
  int readEnd = -1;
  int writeEnd = -1;
  bool Open() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    readEnd = ends[0];
    writeEnd = ends[1];
    return true;
  }
};

void Close(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// The program itself, in the guard's group: no input, its output into the pipe, no error output.
[[noreturn]] void ExecProgram(char* const argv[], int outputFd) {
  signal(SIGPIPE, SIG_DFL);  // Velquint's choice to ignore it is none of the program's business
  // The output first: with Velquint's own standard descriptors closed, the pipe may sit on one of them.
  if (outputFd == STDOUT_FILENO) {
    fcntl(outputFd, F_SETFD, 0);
  } else {
    dup2(outputFd, STDOUT_FILENO);
  }
  const int devNull = open("/dev/null", O_RDWR);
  dup2(devNull, STDIN_FILENO);
  dup2(devNull, STDERR_FILENO);
  execvp(argv[0], argv);
  _exit(127);
}

// The first process of the program's own group. It starts the program and ends as the
// program ended; when Velquint ends first, however it ends, the kernel's parent-death signal
// makes it kill the whole group, itself included. Between fork and exec only calls that are
// safe in a forked child of a threaded program.
[[noreturn]] void RunGuard(char* const argv[], int outputFd, pid_t velquint) {
  setpgid(0, 0);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGCHLD, SIG_DFL);
  struct sigaction endGroup {};
  endGroup.sa_handler = [](int) { kill(0, SIGKILL); };
  sigaction(SIGTERM, &endGroup, nullptr);
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != velquint) kill(0, SIGKILL);  // Velquint ended before the signal was set up
  const pid_t program = fork();
  if (program == 0) ExecProgram(argv, outputFd);
  close(outputFd);
  if (program < 0) _exit(126);
  int status = 0;
  while (waitpid(program, &status, 0) < 0) {
    if (errno != EINTR) _exit(126);
  }
  if (WIFSIGNALED(status)) {
    signal(WTERMSIG(status), SIG_DFL);
    raise(WTERMSIG(status));
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 126);
}

// For poll: -1 without a limit, 0 once it has passed.
int LeftMs(const TChildDeadline& deadline) {
  if (!deadline) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Reads what is there; false at the end of the output (or, once non-blocking, when nothing waits).
bool ReadSome(int fd, std::string& output) {
  char buffer[4096];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  if (got < 0 && errno == EINTR) return true;
  if (got <= 0) return false;
  output.append(buffer, static_cast<size_t>(got));
  return true;
}

}  // namespace

struct TChildProcess::TState {
  int output = -1;  // read end of the program's standard output
  int alive = -1;   // read end whose end of file tells that the guard, and so the program, has ended
  pid_t guard = -1;
  bool reaped = true;
};

TChildProcess::TChildProcess() : state_(std::make_unique<TState>()) {}

// The guard's process id stays reserved until it is reaped, so the group id killed can never
// be someone else's by then.
TChildProcess::~TChildProcess() {
  if (!state_->reaped) EndAndReap();
  Close(state_->output);
  Close(state_->alive);
}

TChildStart TChildProcess::Start(const std::vector<std::string>& argv) {
  std::vector<char*> words;
  for (const std::string& word : argv) words.push_back(const_cast<char*>(word.c_str()));
  words.push_back(nullptr);

  // The guard holds the write end of "alive" (the program drops it on exec).
  TPipe output;
  TPipe alive;
  const bool piped = output.Open() && alive.Open();
  const pid_t velquint = getpid();
  const pid_t guard = piped ? fork() : -1;
  if (guard == 0) RunGuard(words.data(), output.writeEnd, velquint);
  Close(output.writeEnd);
  Close(alive.writeEnd);
  state_->output = output.readEnd;
  state_->alive = alive.readEnd;
  if (!piped) return TChildStart::NoPipe;
  if (guard < 0) return TChildStart::NoProcess;
  setpgid(guard, guard);  // also here, so that the group exists before anything is killed
  state_->guard = guard;
  state_->reaped = false;
  return TChildStart::Started;
}

TChildWait TChildProcess::Wait(const TChildDeadline& deadline, std::string& output) {
  for (;;) {
    pollfd watched[2] = {{state_->alive, POLLIN, 0}, {state_->output, POLLIN, 0}};
    const int ready = poll(watched, state_->output >= 0 ? 2 : 1, LeftMs(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return {.timedOut = true};
    if (watched[1].revents != 0 && !ReadSome(state_->output, output)) Close(state_->output);
    return {.ended = watched[0].revents != 0};
  }
}

TChildExit TChildProcess::EndAndReap() {
  if (state_->reaped) return {};
  kill(-state_->guard, SIGKILL);
  int status = 0;
  while (waitpid(state_->guard, &status, 0) < 0 && errno == EINTR) {
  }
  state_->reaped = true;
  // A process that left the group may still hold the pipe open: from now on read only what is there.
  if (state_->output >= 0) fcntl(state_->output, F_SETFL, O_NONBLOCK);
  if (WIFSIGNALED(status)) return {.signal = WTERMSIG(status)};
  return {.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

bool TChildProcess::ReadAvailable(std::string& output) {
  return state_->output >= 0 && ReadSome(state_->output, output);
}
