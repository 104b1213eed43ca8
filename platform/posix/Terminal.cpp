/*
 * Reads lines from standard input, with echo switched off for secrets when the input is a
 * terminal. ReadSecretLine saves the terminal state and the signal handlers, reads through
 * ReadInputLine, and puts both back.
 */
#include "platform/Terminal.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Global because a signal handler receives nothing but the signal number.
termios echoingTerminal{};

// Ctrl+C at the password prompt must not leave the terminal without echo.
void RestoreEchoAndEnd(int signal) {
  ::tcsetattr(STDIN_FILENO, TCSANOW, &echoingTerminal);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

bool InputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

// End of input or a read error gives nullopt, while an empty line gives an empty string.
std::optional<std::string> ReadInputLine() {
  char* buffer = nullptr;
  size_t capacity = 0;
  const ssize_t length = ::getline(&buffer, &capacity, stdin);
  std::optional<std::string> line;
  if (length >= 0) {
    line.emplace(buffer, static_cast<size_t>(length));
    while (!line->empty() && (line->back() == '\n' || line->back() == '\r')) line->pop_back();
  }
  std::free(buffer);
  return line;
}

std::optional<std::string> ReadSecretLine(const std::string& prompt) {
  termios saved{};
  // Fails for a pipe or file, and then neither echo nor signal handling is touched.
  const bool terminal = ::tcgetattr(STDIN_FILENO, &saved) == 0;
  struct sigaction previous[std::size(kEndingSignals)] = {};
  if (terminal) {
    // Must be filled before the handlers are installed, since they write it back to the terminal.
    echoingTerminal = saved;
    struct sigaction restore = {};
    restore.sa_handler = RestoreEchoAndEnd;
    sigemptyset(&restore.sa_mask);
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) ::sigaction(kEndingSignals[i], &restore, &previous[i]);
    termios silent = saved;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    silent.c_lflag |= ECHONL;  // the closing line break still shows
    ::tcsetattr(STDIN_FILENO, TCSANOW, &silent);
  }
  // The prompt goes to stderr so that it stays out of redirected output.
  std::fputs(prompt.c_str(), stderr);
  std::fflush(stderr);
  std::optional<std::string> line = ReadInputLine();
  if (terminal) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    // Comes after echo is restored, so a signal in between still finds the handler in place.
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) ::sigaction(kEndingSignals[i], &previous[i], nullptr);
  }
  return line;
}
