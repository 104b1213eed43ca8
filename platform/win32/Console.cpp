#include "platform/Console.h"

#include <windows.h>

// A console answers GetConsoleMode; a file, a pipe or the NUL device does not.
bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}
