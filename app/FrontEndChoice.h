#pragma once
// The front end an executable runs with. Each executable links one of the implementations:
// FrontEndWithWindows.cpp (the Qt windows when a display answers, else headless),
// FrontEndOfConsole.cpp (text on stderr only) and, for velquint.exe on Windows,
// windows/win32/FrontEndWithWin32Windows.cpp (the Win32 windows).
#include <memory>

#include "app/FrontEnd.h"
#include "send/RunContext.h"

// The front end works on the run context, which must outlive it. The window toolkit may take
// its own options out of argc and argv.
std::unique_ptr<TFrontEnd> ChooseFrontEnd(int* argc, char** argv, TRunContext& run);
