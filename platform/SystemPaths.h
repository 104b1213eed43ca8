#pragma once
// Where this system keeps the running program and the user's settings (ProgramPaths.h
// decides which of them Velquint uses).
#include <string>

// Full path of the running executable; empty when the system cannot tell.
std::string ProgramFilePath();
// The folder for the user's program settings, without a trailing separator.
std::string UserConfigHome();
// The name of Velquint's own folder in UserConfigHome(), as the system's programs name theirs.
std::string SettingsFolderName();
// Creates the directory and any missing parents, open only to the user. Failures show
// later, when a file is written.
void MakeDirectories(const std::string& path);
