/*
 * Runs the command directly through RunProgram, which takes the program apart from its arguments.
 */
#include "tests/support/LinuxProgram.h"

// On Windows the server starter runs it: win32/LinuxProgram.cpp.
#ifndef _WIN32
#include <stdexcept>

TRunResult RunLinuxProgram(const std::vector<std::string>& command, const std::string& workingDirectory,
                           int timeoutMs) {
  // Must come first: begin() + 1 and front() are undefined on an empty vector.
  if (command.empty()) throw std::invalid_argument("RunLinuxProgram: no program");
  return RunProgram({.arguments = std::vector<std::string>(command.begin() + 1, command.end()),
                     .workingDirectory = workingDirectory,
                     .timeoutMs = timeoutMs},
                    command.front());
}
#endif
