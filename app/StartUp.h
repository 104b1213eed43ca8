#pragma once
// The process entry: settings, windows, accounts, the run mode and the exit code.
#include <string>
#include <vector>

#include "app/FrontEnd.h"

// The main window's creation step: IniFilePath and readTimeout ([SETTINGS] ReadTimeOut,
// 3000 when missing, empty or not an integer).
void FormCreate();
// Titles, versionText, an empty request, the /LOG scan and the parameters. False: the
// parameters were unusable (general message unless /SILENT, a log line with /LOG).
bool StartUp(TFrontEnd& frontEnd, const std::vector<std::string>& parameters);
// Everything from creating the windows to the end of the run; returns the exit code:
// 1 for unusable parameters or a batch run whose last mail was not sent, 0 for a sent
// batch run, the message loop's result for an interactive run. An error that escapes
// is shown (unless /SILENT) and gives 1. An interactive run whose windows could not be
// loaded although a display answered says why and gives 1.
int ProcessEntry(TFrontEnd& frontEnd, const std::vector<std::string>& parameters);
