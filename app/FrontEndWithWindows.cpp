/*
 * Uses the window module when it yields a front end, otherwise a headless one that keeps the
 * loading problem for window mode.
 */
#include "app/FrontEndChoice.h"
#include "app/GuiModule.h"
#include "app/HeadlessFrontEnd.h"

std::unique_ptr<TFrontEnd> ChooseFrontEnd(int* argc, char** argv, TRunContext& run) {
  TLoadedWindows windows = LoadGuiFrontEnd(argc, argv, run);
  if (windows.frontEnd) return std::move(windows.frontEnd);
  return std::make_unique<THeadlessFrontEnd>(run.flags, windows.problem);
}
