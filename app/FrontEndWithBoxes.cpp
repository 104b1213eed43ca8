/*
 * Always picks the message box front end, with NoWindowModeText() as its answer to window mode.
 */
#include "app/FrontEndChoice.h"
#include "app/MessageBoxFrontEnd.h"
#include "app/Usage.h"

std::unique_ptr<TFrontEnd> ChooseFrontEnd(int*, char**, TRunContext& run) {
  return std::make_unique<TMessageBoxFrontEnd>(run.flags, NoWindowModeText());
}
