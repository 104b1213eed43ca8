#pragma once
#include <memory>
#include <string>

#include "app/FrontEnd.h"

struct TLoadedWindows {
  std::unique_ptr<TFrontEnd> frontEnd;  // null without windows
  // Why the windows are missing although a display answered: the module files looked for
  // and the loader's error, in German. Empty when the windows loaded or there is no display.
  std::string problem;
};

// The Qt front end from the window module, when a display answers (DISPLAY or
// WAYLAND_DISPLAY) and the module loads. The module is looked for beside the executable (a
// build tree or a portable folder) and then in the installed layout, lib/velquint/ next to
// the executable's bin/, so any installation prefix works. The windows work on the run
// context, which must outlive the front end.
TLoadedWindows LoadGuiFrontEnd(int* argc, char** argv, TRunContext& run);
