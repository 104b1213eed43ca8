#pragma once
// The sign-in run of the command line: "velquint /A:<Konto> /OAUTHLOGIN" signs the account
// in with the device code (the person enters a code on any device with a browser), or,
// for a service account, fetches a token once to prove the settings. Nothing is sent.
#include <string>
#include <vector>

#include "send/RunContext.h"

// True when a parameter line is "/OAUTHLOGIN". Like the delivery parameters it counts only
// as a line of its own, so no existing command line changes meaning.
bool WantsOAuthLogin(const std::vector<std::string>& parameters);
// Runs the sign-in for the account of the /A: parameter among the run's accounts; the exit
// code (0 signed in). The request is left as it is.
int RunOAuthLogin(const TRunContext& run, const std::vector<std::string>& parameters);
