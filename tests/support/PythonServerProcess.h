#pragma once
// The life of a test server written in Python: a temporary folder of its own, the process
// started with its output in a log file, the wait for the port it writes to its ready file,
// and the stop when the owner goes. Shared by the SMTP and the OAuth test server, which hold
// one as a member: should their constructor throw, the member still stops the process.
#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/StreamSocket.h"

// The whole file, or an empty string when it cannot be read (not yet written, say).
std::string ReadFileOrEmpty(const std::string& path);

class PythonServerProcess {
 public:
  // Creates the temporary folder (name starting with prefix); name is the server's name in
  // error messages. graceful: stopped with SIGTERM and 5 s to finish, else SIGKILL at once.
  PythonServerProcess(const std::string& prefix, std::string name, bool graceful);
  ~PythonServerProcess();  // stops the process and removes the folder
  PythonServerProcess(const PythonServerProcess&) = delete;
  PythonServerProcess& operator=(const PythonServerProcess&) = delete;

  // Runs /usr/bin/python3 with tests/servers/<script>, the arguments and --ready-file, and
  // waits (up to 30 s) for the port in the ready file. Throws naming the server, with its log.
  int Start(const std::string& script, std::vector<std::string> arguments);

  const std::string& WorkDir() const { return workDir_; }
  // What the server wrote to stdout and stderr so far.
  std::string Log() const;

 private:
  // The system's steps: starts the command with stdin empty and stdout and stderr into logFile
  // (throws when it cannot), tells whether it ended already, stops it.
  void Launch(std::vector<std::string> command, const std::string& logFile);
  bool Ended();
  void Stop();

  std::string workDir_;
  std::string name_;
  bool graceful_;
#ifdef _WIN32
  // Windows cannot start the Linux Python: the server starter on the Linux side does
  // (tests/win32/server_starter.py), for as long as this connection to it stays open.
  TStreamSocket starter_;
#else
  pid_t pid_ = -1;
#endif
};
