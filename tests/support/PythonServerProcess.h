#pragma once
// The life of a test server written in Python: a temporary folder of its own, the process
// started with its output in a log file, the wait for the port it writes to its ready file,
// and the stop. Shared by the SMTP and the OAuth test server.
#include <string>
#include <sys/types.h>
#include <vector>

// A new temporary folder whose name starts with the prefix; throws naming the server.
std::string MakeServerWorkDir(const std::string& prefix, const std::string& server);

// Runs /usr/bin/python3 with the script and arguments, stdout and stderr into the log file,
// and waits (up to 30 s) for the port in the ready file. Throws naming the server, with its
// log; pid is the running child on return, or -1 when it did not start or has ended.
int StartPythonServer(pid_t& pid, const std::string& script, const std::vector<std::string>& arguments,
                      const std::string& readyFile, const std::string& logFile, const std::string& server);

// Ends the child: SIGTERM with 5 s to finish when graceful, else SIGKILL at once. pid becomes -1.
void StopServerProcess(pid_t& pid, bool graceful);
