/*
 * Answers help, version and account calls with an exit code, and returns nullopt for everything
 * else so that the caller goes on to a mail or window run.
 */
#include "app/TerminalCommands.h"

#include <cstdio>

#include "app/AccountCommands.h"
#include "app/HeadlessFrontEnd.h"
#include "app/Usage.h"
#include "platform/AsciiText.h"

std::optional<int> RunTerminalCommand(const std::vector<std::string>& parameters) {
  if (parameters.empty()) return std::nullopt;
  const std::string& first = parameters.front();
  if (first == "--help" || first == "-h" || first == "/?") {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (first == "--version") {
    std::printf("%s\n", VersionLine().c_str());
    return 0;
  }
  if (!IsAccountCommand(parameters)) return std::nullopt;
  const TRunFlags notSilent;
  THeadlessFrontEnd terminal(notSilent);
  // The front end is a local object, so the UI pointer is cleared before it goes out of scope.
  SetUI(&terminal);
  const int code = RunAccountCommand(parameters);
  SetUI(nullptr);
  return code;
}
