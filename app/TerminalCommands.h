#pragma once
// Calls that are answered on the terminal and never open a window: --help, /?, --version
// and the account commands.
#include <optional>
#include <string>
#include <vector>

// The exit code when the first parameter asks for such a call; nothing otherwise, and the
// run goes on as a mail or window run.
std::optional<int> RunTerminalCommand(const std::vector<std::string>& parameters);
