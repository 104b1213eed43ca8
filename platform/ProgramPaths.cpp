/*
 * ProgramDirectory decides anew at each call, by whether the ini file exists beside the
 * executable, and DefaultIniFilePath builds on its answer.
 */
#include "platform/ProgramPaths.h"

#include "platform/FileUtils.h"

std::string ProgramDirectory() {
  std::string programFile = ProgramFilePath();
  if (!programFile.empty()) {
    std::string programDirectory = ParentDirectory(programFile);
    if (FileExists(IncludeBackslash(programDirectory) + kIniFileName)) return programDirectory;
  }
  // Also reached when the executable's path is unknown.
  std::string directory = IncludeBackslash(UserConfigHome()) + SettingsFolderName();
  MakeDirectories(directory);
  return directory;
}

std::string DefaultIniFilePath() { return IncludeBackslash(ProgramDirectory()) + kIniFileName; }
