/*
 * Always picks the headless front end, with NoWindowModeText() as its answer to window mode.
 */
#include "app/FrontEndChoice.h"
#include "app/HeadlessFrontEnd.h"
#include "app/Usage.h"

std::unique_ptr<TFrontEnd> ChooseFrontEnd(int*, char**, TRunContext& run) {
  return std::make_unique<THeadlessFrontEnd>(run.flags, NoWindowModeText());
}
