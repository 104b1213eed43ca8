#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/GuiModule.h"
#include "app/HeadlessFrontEnd.h"
#include "app/StartUp.h"
#include "app/TerminalCommands.h"
#include "platform/TextFile.h"

namespace {

// A script saved in a Windows code page passes Windows-1252 bytes: read like an input file.
std::vector<std::string> ParametersOf(int argc, char** argv) {
  std::vector<std::string> parameters;
  for (int i = 1; i < argc; ++i) parameters.push_back(InputTextToUtf8(argv[i]));
  return parameters;
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> code = RunTerminalCommand(ParametersOf(argc, argv))) return *code;
  // The one run context of the process; declared before the front end, which works on it.
  TRunContext run;
  TLoadedWindows windows = LoadGuiFrontEnd(&argc, argv, run);
  std::unique_ptr<TFrontEnd> frontEnd = std::move(windows.frontEnd);
  if (!frontEnd) frontEnd = std::make_unique<THeadlessFrontEnd>(run.flags, windows.problem);
  SetUI(frontEnd.get());
  // Taken after the window toolkit has removed the options that were its own.
  return ProcessEntry(*frontEnd, run, ParametersOf(argc, argv));
}
