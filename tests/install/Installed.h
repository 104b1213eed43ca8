#pragma once
// Helpers for the tests of the installed program: outside tools found on PATH, the
// installed layout's file list, and one batch send of a sample mail.
#include <string>
#include <utility>
#include <vector>

#include "tests/support/RunVelquint.h"
#include "tests/support/SmtpTestServer.h"

// Full path of a program on PATH; empty when there is none.
std::string ToolPath(const std::string& name);
// Runs a tool from PATH (the test fails when it is missing).
TRunResult RunTool(const std::string& name, std::vector<std::string> arguments, int timeoutMs = 300000);
// The cmake and cpack commands that configured this build.
std::string BuildTool(const std::string& name);
// Every regular file and symbolic link below root, as paths relative to it, sorted.
std::vector<std::string> FilesBelow(const std::string& root);

// Sends one mail in batch mode with the given program through the server; the account
// and the mail live in dir. Extra environment (a display, say) is added.
TRunResult SendWith(const std::string& program, const TScratchDir& dir, const SmtpTestServer& server,
                    std::vector<std::pair<std::string, std::string>> environment = {});
