#pragma once
// The test of an account from the command line: connect, TLS, login, then QUIT; no mail.
#include "accounts/Account.h"

// Prints one verdict per step to stdout ("Verbindung", "TLS", "Anmeldung") and a closing
// line; a step after a failed one is not tried. True when every step succeeded.
bool CheckAccount(const TMailAccount& account);
