#pragma once
// SIGINT and SIGTERM during a batch run: the first asks the run to end in order (the mail
// in flight finishes, the rest is reported as not reached); a second one ends the program
// at once, as if no handler were there.
#include <string>

// Installs the handlers; until then both signals end the program at once.
void CatchTerminationSignals();
// Whether a first signal has come.
bool TerminationRequested();
// The name of the signal that came ("SIGTERM"), empty when none came.
std::string TerminationSignalName();
