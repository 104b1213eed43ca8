#pragma once
// The system's own message box, where the system has one (Windows). Only the program built
// for the Windows desktop uses it; the console program and the Qt windows have their own.
#include <string>

// The box's style: one OK button, no icon, above the windows of all programs (system-modal)
// and brought to the foreground (MB_OK | MB_SYSTEMMODAL | MB_SETFOREGROUND).
constexpr int kMessageBoxStyle = 0x11000;

// Shows the text (a CR breaks the line) under the caption, without an owner window, with
// kMessageBoxStyle plus extraStyle (kStyleYesNo for Yes and No buttons); returns the
// identifier of the button pressed (kAnswerYes, kAnswerNo, 1 for OK).
int ShowSystemMessageBox(const std::string& text, const std::string& caption, int extraStyle = 0);
