#pragma once
#include <memory>

#include "app/FrontEnd.h"

// The Qt front end from the window module beside the executable, when a display is set
// (DISPLAY or WAYLAND_DISPLAY) and the module loads; otherwise nothing.
std::unique_ptr<TFrontEnd> LoadGuiFrontEnd(int* argc, char** argv);
