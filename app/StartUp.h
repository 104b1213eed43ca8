#pragma once
// The process entry: settings, windows, accounts, the run mode and the exit code.
#include <string>
#include <vector>

#include "app/FrontEnd.h"
#include "send/RunContext.h"

// The main window's creation step: the run's INI path, readTimeout ([SETTINGS] ReadTimeOut,
// 3000 when missing, empty or not an integer) and the delivery settings.
void FormCreate(TRunContext& run);
// Titles, versionText, an empty request, the /LOG scan and the parameters. False: the
// parameters were unusable (general message unless /SILENT, a log line with /LOG).
bool StartUp(TFrontEnd& frontEnd, TRunContext& run, const std::vector<std::string>& parameters);
// Everything from creating the windows to the end of the run; returns the exit code:
// 1 for unusable parameters or a batch run whose last mail was not sent, 0 for a sent
// batch run, the message loop's result for an interactive run. An error that escapes
// is shown (unless /SILENT) and gives 1. An interactive run whose windows could not be
// loaded although a display answered says why and gives 1.
// The front end shows and edits the same run context.
int ProcessEntry(TFrontEnd& frontEnd, TRunContext& run, const std::vector<std::string>& parameters);
