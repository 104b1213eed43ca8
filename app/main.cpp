#include <memory>
#include <optional>

#include "app/FrontEndChoice.h"
#include "app/StartUp.h"
#include "app/TerminalCommands.h"
#include "platform/CommandLine.h"

int main(int argc, char** argv) {
  if (const std::optional<int> code = RunTerminalCommand(ProgramParameters(argc, argv))) return *code;
  // The one run context of the process; declared before the front end, which works on it.
  TRunContext run;
  std::unique_ptr<TFrontEnd> frontEnd = ChooseFrontEnd(&argc, argv, run);
  SetUI(frontEnd.get());
  // Taken after the window toolkit has removed the options that were its own.
  return ProcessEntry(*frontEnd, run, ProgramParameters(argc, argv));
}
