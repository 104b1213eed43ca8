// The system's steps of PythonServerProcess on Windows: the Linux-side server starter
// (tests/win32/server_starter.py, its port in VQ_SERVER_STARTER) runs the server for as long
// as the connection to it stays open.
#include <stdexcept>
#include <string>

#include "tests/support/PythonServerProcess.h"
#include "tests/support/win32/ServerStarter.h"

void PythonServerProcess::Launch(std::vector<std::string> command, const std::string& logFile) {
  starter_ = SendToServerStarter(name_, {graceful_ ? "1" : "0", logFile}, command);
  if (const std::string answer = StarterAnswerLine(starter_, 30000); answer != "started")
    throw std::runtime_error(name_ + ": the server starter did not start it: " + answer);
}

bool PythonServerProcess::Ended() {
  if (!starter_.IsOpen()) return true;
  if (!starter_.WaitReadable(0).ready) return false;
  starter_.Close();  // "ended", or the starter is gone
  return true;
}

void PythonServerProcess::Stop() {
  if (!starter_.IsOpen()) return;
  try {
    StarterSendAll(starter_, "stop\n");
    StarterAnswerLine(starter_, 15000);  // "stopped": the server's files are complete
  } catch (const std::runtime_error&) {
  }
  starter_.Close();
}
