#pragma once
// The system's dialog for opening files: several may be chosen, path and files must exist,
// no read-only option, resizable, no filter and no title of its own.
#include <windows.h>

#include <string>
#include <vector>

// The full paths of the chosen files; none when the user cancelled.
std::vector<std::string> ChooseFilesToOpen(HWND owner);
