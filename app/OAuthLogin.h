#pragma once
// The sign-in run of the command line: "velquint /A:<Konto> /OAUTHLOGIN" signs the account
// in with the device code (the person enters a code on any device with a browser), or,
// for a service account, fetches a token once to prove the settings. Nothing is sent.
#include <string>
#include <vector>

// True when a parameter line is "/OAUTHLOGIN". Like the delivery parameters it counts only
// as a line of its own without any older key, so no existing command line changes meaning.
bool WantsOAuthLogin(const std::vector<std::string>& parameters);
// Runs the sign-in for the account of the /A: parameter; the exit code (0 signed in).
int RunOAuthLogin(const std::vector<std::string>& parameters);
