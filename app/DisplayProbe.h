#pragma once
#include <string>

// True when the display named by DISPLAY or WAYLAND_DISPLAY answers a connection. The window
// toolkit ends the process when its display cannot be reached, so a batch run (under cron
// with a stale DISPLAY, say) must not load the windows for a display that is not there.
bool DisplayReachable();
// Why no display answers, as part of a sentence: "weder DISPLAY noch WAYLAND_DISPLAY ist
// gesetzt" or "DISPLAY=:99 ist gesetzt, antwortet aber nicht"; empty when one answers.
std::string DisplayProblem();
