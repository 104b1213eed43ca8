#pragma once
// The password of an account taken from a command (PasswordCommand), for secrets kept
// elsewhere: run without a shell in a process group of its own, its first output line used
// once it has ended with status 0, within its time limit. Its error output is not shown (it
// might echo the secret); the message names the cause. Whatever way the call ends, and also
// when Velquint itself is killed meanwhile, nothing the command started is left running.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/VqException.h"

VQ_DECLARE_EXCEPTION(EPasswordCommandError, EVqException);

// The longest password line a command may print (without its line break).
constexpr size_t kMaxPasswordLineBytes = 4096;

// The words of the command line: split on blanks; double or single quotes keep blanks
// inside a word. Throws for an unclosed quote.
std::vector<std::string> SplitCommandLine(const std::string& command);
// limitMs 0 or less: no limit.
std::string RunPasswordCommand(const std::string& command, int32_t limitMs);

// The command's limit for this run: [SETTINGS] PasswordCommandTimeOut of the INI file when
// set, else the read time-out, as before the key existed.
int32_t PasswordCommandLimit(const std::string& iniPath, int32_t readTimeoutMs);
