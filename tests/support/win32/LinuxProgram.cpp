// RunLinuxProgram on Windows: the Linux-side server starter runs the program to its end and
// answers with its exit status and output.
#include "tests/support/LinuxProgram.h"

#include <sstream>
#include <stdexcept>

#include "tests/support/win32/ServerStarter.h"

TRunResult RunLinuxProgram(const std::vector<std::string>& command, const std::string& workingDirectory,
                           int timeoutMs) {
  if (command.empty()) throw std::invalid_argument("RunLinuxProgram: no program");
  const std::string who = "running " + command.front();
  TStreamSocket starter = SendToServerStarter(who, {"run", workingDirectory, std::to_string(timeoutMs)}, command);
  // The starter answers once the program ended or its time limit passed; a minute more for a loaded machine.
  const int answerMs = timeoutMs + 60000;
  const std::string answer = StarterAnswerLine(starter, answerMs);
  std::istringstream fields(answer);
  std::string kind, status;
  size_t outSize = 0, errSize = 0;
  if (!(fields >> kind >> status >> outSize >> errSize) || kind != "ran")
    throw std::runtime_error(who + ": the server starter did not run it: " + answer);
  TRunResult result;
  result.timedOut = status == "timeout";
  if (status != "timeout" && status != "signal") result.exitCode = std::stoi(status);
  result.out = StarterBytes(starter, outSize, answerMs);
  result.err = StarterBytes(starter, errSize, answerMs);
  return result;
}
