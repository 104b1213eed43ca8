#pragma once
// The test of an account from the command line: connect, TLS, login, then QUIT; no mail.
#include "accounts/Account.h"
#include "send/RunContext.h"

// Prints one verdict per step to stdout ("Verbindung", "TLS", "Anmeldung") and a closing
// line; a step after a failed one is not tried. True when every step succeeded.
// The run gives the INI file and the time-outs.
bool CheckAccount(const TRunContext& run, const TMailAccount& account);
