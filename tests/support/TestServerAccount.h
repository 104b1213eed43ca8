#pragma once
// The send run's set-up of a client for an account on the SMTP test server: localhost, the
// server's port, its user and password, the default login (AUTH LOGIN).
#include "send/TransportSetup.h"
#include "smtp/VqSMTP.h"
#include "tests/support/SmtpTestServer.h"

void ConfigureForTestServer(TVqSMTP& smtp, TLoginHelpers& logins, const SmtpTestServer& server, int timeoutMs);
