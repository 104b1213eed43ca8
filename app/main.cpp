#include <memory>
#include <string>
#include <vector>

#include "app/GuiModule.h"
#include "app/HeadlessFrontEnd.h"
#include "app/StartUp.h"

int main(int argc, char** argv) {
  std::unique_ptr<TFrontEnd> frontEnd = LoadGuiFrontEnd(&argc, argv);
  if (!frontEnd) frontEnd = std::make_unique<THeadlessFrontEnd>();
  SetUI(frontEnd.get());
  // Taken after the window toolkit has removed the options that were its own.
  const std::vector<std::string> parameters(argv + 1, argv + argc);
  return ProcessEntry(*frontEnd, parameters);
}
