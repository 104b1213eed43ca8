#pragma once
// The password of an account taken from a command (PasswordCommand), for secrets kept
// elsewhere: run without a shell, its first output line used, within a time limit. Its
// error output is not shown (it might echo the secret); the message names the cause.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/VqException.h"

VQ_DECLARE_EXCEPTION(EPasswordCommandError, EVqException);

// The words of the command line: split on blanks; double or single quotes keep blanks
// inside a word. Throws for an unclosed quote.
std::vector<std::string> SplitCommandLine(const std::string& command);
std::string RunPasswordCommand(const std::string& command, int32_t timeoutMs);
