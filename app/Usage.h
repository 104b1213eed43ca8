#pragma once
// The program's usage texts, the one source for every message, the help output and the
// help window.
#include <string>

// "Aufruf: velquint /a:Accountname ..." : the shortest call that sends a mail.
std::string UsageLine();
// Every form of call, one a line, for --help.
std::string UsageText();
// "velquint " and the version of the running program, for --version.
std::string VersionLine();
// Why a start of the console program (velquintc.exe) without parameters opens no window, and
// how it is called instead.
std::string NoWindowModeText();
