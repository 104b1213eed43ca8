#pragma once
// Where the program and its files live. "Velquint.ini" and "Logfile.log" share one
// directory: the executable's own when a "Velquint.ini" stands beside it (a portable
// installation), otherwise the user's settings folder: $XDG_CONFIG_HOME/velquint (by default
// ~/.config/velquint), on Windows %APPDATA%\Velquint.
#include <string>

#include "platform/SystemPaths.h"  // ProgramFilePath

constexpr const char* kIniFileName = "Velquint.ini";
constexpr const char* kLogFileName = "Logfile.log";

// The directory of the program's files, created open only to the user when missing.
// No trailing separator.
std::string ProgramDirectory();
// Full path of "Velquint.ini" in ProgramDirectory().
std::string DefaultIniFilePath();
