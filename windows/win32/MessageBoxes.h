#pragma once
// The platform's simple message of the Win32 windows: one OK button, the program's name as
// caption, modal to the window that shows it. (The notices and questions are the system's
// boxes in the program's style, shown by the front end.)
#include <windows.h>

#include <string>

void ShowPlainBox(HWND owner, const std::string& text);
