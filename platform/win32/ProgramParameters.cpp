/*
 * Takes the parameters from the UTF-16 command line, since argv's ANSI conversion can lose
 * characters.
 */
#include <windows.h>

#include "platform/CommandLine.h"
#include "platform/win32/WideText.h"

std::vector<std::string> ProgramParameters(int /*argc*/, char** /*argv*/) {
  return ParametersOfCommandLine(Narrow(::GetCommandLineW()));
}
