#include "accounts/PasswordCommand.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace {

constexpr size_t kMaxOutputBytes = 64 * 1024;

[[noreturn]] void Fail(const std::string& command, const std::string& cause) {
  throw EPasswordCommandError("Das Passwort-Kommando \"" + command + "\" " + cause +
                              " Bitte den Eintrag PasswordCommand des Kontos prüfen.");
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

std::string RunPasswordCommand(const std::string& command, int32_t timeoutMs) {
  const std::vector<std::string> words = SplitCommandLine(command);
  if (words.empty()) Fail(command, "ist leer.");
  std::vector<char*> argv;
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);

  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) Fail(command, "konnte nicht gestartet werden (keine Pipe).");
  const pid_t child = fork();
  if (child < 0) {
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    Fail(command, "konnte nicht gestartet werden.");
  }
  if (child == 0) {
    const int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, STDIN_FILENO);
    dup2(pipeEnds[1], STDOUT_FILENO);
    dup2(devNull, STDERR_FILENO);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(pipeEnds[1]);
  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool timedOut = false;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd ready{pipeEnds[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
      timedOut = true;
      break;
    }
    char buffer[4096];
    const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    output.append(buffer, static_cast<size_t>(got));
    if (output.size() > kMaxOutputBytes || output.find('\n') != std::string::npos) break;
  }
  close(pipeEnds[0]);
  if (timedOut) kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  if (timedOut) Fail(command, "hat nicht innerhalb der Zeitgrenze (ReadTimeOut) geantwortet.");
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) Fail(command, "wurde nicht gefunden.");
  const std::string line = output.substr(0, output.find('\n'));
  const std::string password = !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
  if (password.empty()) Fail(command, "hat kein Passwort ausgegeben.");
  return password;
}
