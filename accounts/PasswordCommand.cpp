#include "accounts/PasswordCommand.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string_view>

#include "platform/AsciiText.h"
#include "platform/IniProfile.h"
#include "platform/ProgramPaths.h"

namespace {

[[noreturn]] void Fail(const std::string& command, const std::string& cause) {
  throw EPasswordCommandError("Das Passwort-Kommando \"" + command + "\" " + cause +
                              " Bitte den Eintrag PasswordCommand des Kontos prüfen.");
}

// Both ends closed on exec, so that only the descriptors handed on on purpose reach the command.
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
  ~TPipe() {
    CloseRead();
    CloseWrite();
  }
  void CloseRead() {
    if (readEnd >= 0) close(readEnd);
    readEnd = -1;
  }
  void CloseWrite() {
    if (writeEnd >= 0) close(writeEnd);
    writeEnd = -1;
  }
};

// The command itself, in the guard's group: no input, its output into the pipe, no error output.
[[noreturn]] void ExecCommand(char* const argv[], int outputFd) {
  signal(SIGPIPE, SIG_DFL);  // Velquint's choice to ignore it is none of the command's business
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

// The first process of the command's own group. It starts the command and ends as the
// command ended; when Velquint ends first, however it ends, the kernel's parent-death signal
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
  const pid_t command = fork();
  if (command == 0) ExecCommand(argv, outputFd);
  close(outputFd);
  if (command < 0) _exit(126);
  int status = 0;
  while (waitpid(command, &status, 0) < 0) {
    if (errno != EINTR) _exit(126);
  }
  if (WIFSIGNALED(status)) {
    signal(WTERMSIG(status), SIG_DFL);
    raise(WTERMSIG(status));
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 126);
}

// The started group: whatever way the call ends, everything in it is killed and the guard
// reaped. The guard's process id stays reserved until it is reaped, so the group id killed
// can never be someone else's by then.
class TCommandGroup {
 public:
  explicit TCommandGroup(pid_t guard) : guard_(guard) {
    setpgid(guard_, guard_);  // also here, so that the group exists before anything is killed
  }
  ~TCommandGroup() {
    if (!reaped_) EndAndReap();
  }
  TCommandGroup(const TCommandGroup&) = delete;
  TCommandGroup& operator=(const TCommandGroup&) = delete;

  // The guard's wait status.
  int EndAndReap() {
    kill(-guard_, SIGKILL);
    int status = 0;
    while (waitpid(guard_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    return status;
  }

 private:
  pid_t guard_;
  bool reaped_ = false;
};

// The first output line as it arrives; what follows is read and dropped, so that a talkative
// command never blocks on a full pipe.
class TFirstLine {
 public:
  void Add(std::string_view bytes) {
    if (complete_) return;
    const size_t end = bytes.find('\n');
    text_.append(bytes.substr(0, end));
    complete_ = end != std::string_view::npos;
  }
  bool Complete() const { return complete_; }
  // Without the line break and a CR before it (a CR that came last may be the start of one).
  std::string Line() const {
    return !text_.empty() && text_.back() == '\r' ? text_.substr(0, text_.size() - 1) : text_;
  }
  // Known as soon as the limit is passed, also before the line break has come.
  bool TooLong() const { return Line().size() > kMaxPasswordLineBytes; }

 private:
  std::string text_;
  bool complete_ = false;
};

// Reads what is there; false at the end of the output.
bool ReadSome(int fd, TFirstLine& line) {
  char buffer[4096];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  if (got < 0 && errno == EINTR) return true;
  if (got <= 0) return false;
  line.Add(std::string_view(buffer, static_cast<size_t>(got)));
  return true;
}

class TDeadline {
 public:
  explicit TDeadline(int32_t limitMs)
      : end_(limitMs > 0 ? std::optional(std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs))
                         : std::nullopt) {}
  // For poll: -1 without a limit, 0 once it has passed.
  int LeftMs() const {
    if (!end_) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*end_ - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
  }

 private:
  std::optional<std::chrono::steady_clock::time_point> end_;
};

std::string EndText(int status) {
  if (WIFSIGNALED(status)) return "wurde durch das Signal " + std::to_string(WTERMSIG(status)) + " beendet.";
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (code == 127) return "wurde nicht gefunden.";
  return "hat mit dem Status " + std::to_string(code) + " geendet; seine Ausgabe wird nicht verwendet.";
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& command) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  char quote = 0;
  for (char c : command) {
    if (quote != 0) {
      if (c == quote) {
        quote = 0;
      } else {
        word += c;
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
      inWord = true;
    } else if (c == ' ' || c == '\t') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (quote != 0) Fail(command, "enthält ein nicht geschlossenes Anführungszeichen.");
  if (inWord) words.push_back(word);
  return words;
}

std::string RunPasswordCommand(const std::string& command, int32_t limitMs) {
  const std::vector<std::string> words = SplitCommandLine(command);
  if (words.empty()) Fail(command, "ist leer.");
  std::vector<char*> argv;
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);

  // The guard holds the write end of "alive" (the command drops it on exec): its end of
  // file tells that the guard, and so the command, has ended.
  TPipe output;
  TPipe alive;
  if (!output.Open() || !alive.Open()) Fail(command, "konnte nicht gestartet werden (keine Pipe).");
  const TDeadline deadline(limitMs);
  const pid_t velquint = getpid();
  const pid_t guard = fork();
  if (guard < 0) Fail(command, "konnte nicht gestartet werden.");
  if (guard == 0) RunGuard(argv.data(), output.writeEnd, velquint);
  TCommandGroup group(guard);
  output.CloseWrite();
  alive.CloseWrite();

  TFirstLine line;
  for (bool ended = false; !ended;) {
    pollfd watched[2] = {{alive.readEnd, POLLIN, 0}, {output.readEnd, POLLIN, 0}};
    const int ready = poll(watched, output.readEnd >= 0 ? 2 : 1, deadline.LeftMs());
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      Fail(command, "hat nicht innerhalb der Zeitgrenze von " + std::to_string(limitMs) +
                        " ms (PasswordCommandTimeOut in [SETTINGS], sonst ReadTimeOut) geendet" +
                        (line.Complete() ? ", obwohl es schon eine Zeile ausgegeben hatte." : ".") +
                        " Es wurde beendet.");
    }
    if (watched[1].revents != 0 && !ReadSome(output.readEnd, line)) output.CloseRead();
    if (line.TooLong()) break;
    ended = watched[0].revents != 0;
  }
  const int status = group.EndAndReap();
  // What the command wrote before it ended is in the pipe; a process that left the group
  // may still hold the pipe open, so read only what is there.
  if (output.readEnd >= 0) {
    fcntl(output.readEnd, F_SETFL, O_NONBLOCK);
    while (!line.Complete() && !line.TooLong() && ReadSome(output.readEnd, line)) {
    }
  }
  if (line.TooLong())
    Fail(command, "hat eine Zeile von mehr als " + std::to_string(kMaxPasswordLineBytes) + " Bytes ausgegeben.");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail(command, EndText(status));
  const std::string password = line.Line();
  if (password.empty()) Fail(command, "hat kein Passwort ausgegeben.");
  return password;
}

int32_t PasswordCommandLimit(int32_t readTimeoutMs) {
  return TextToInt(ReadIniValue(IniFilePath, "SETTINGS", "PasswordCommandTimeOut", ""), readTimeoutMs);
}
