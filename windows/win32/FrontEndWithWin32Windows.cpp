// velquint.exe's front end: the Win32 windows. (velquintc.exe links FrontEndOfConsole.cpp.)
#include "app/FrontEndChoice.h"
#include "windows/win32/Win32FrontEnd.h"

std::unique_ptr<TFrontEnd> ChooseFrontEnd(int*, char**, TRunContext& run) {
  return std::make_unique<TWin32FrontEnd>(run);
}
