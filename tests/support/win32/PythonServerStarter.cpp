// The system's steps of PythonServerProcess on Windows: the Linux-side server starter
// (tests/win32/server_starter.py, its port in VQ_SERVER_STARTER) runs the server for as long
// as the connection to it stays open.
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/SocketAddress.h"
#include "tests/support/PythonServerProcess.h"

namespace {

// The starter's next answer line, or an empty string when it closed or timeoutMs passed.
std::string AnswerLine(TStreamSocket& starter, int timeoutMs) {
  std::string line;
  while (line.empty() || line.back() != '\n') {
    if (!starter.WaitReadable(timeoutMs).ready) return "";
    char byte;
    if (starter.Receive(&byte, 1).bytes != 1) return "";
    line += byte;
  }
  line.pop_back();
  return line;
}

void SendAll(TStreamSocket& socket, const std::string& bytes) {
  for (size_t sent = 0; sent < bytes.size();) {
    const TSocketTransfer transfer = socket.Send(bytes.data() + sent, bytes.size() - sent);
    if (transfer.error != 0) throw std::runtime_error("the server starter closed the connection");
    sent += transfer.bytes;
  }
}

}  // namespace

void PythonServerProcess::Launch(std::vector<std::string> command, const std::string& logFile) {
  const char* port = std::getenv("VQ_SERVER_STARTER");
  if (port == nullptr || std::atoi(port) <= 0)
    throw std::runtime_error(name_ + ": VQ_SERVER_STARTER names no server starter (scripts/test-windows-core.sh)");
  if (starter_.Open(TSocketFamily::IPv4) != 0 ||
      starter_.Connect(TSocketAddress::Loopback(static_cast<uint16_t>(std::atoi(port)))) != 0)
    throw std::runtime_error(name_ + ": no server starter at port " + port);
  std::string request =
      std::string(graceful_ ? "1" : "0") + '\0' + logFile + '\0' + std::to_string(command.size()) + '\0';
  for (const std::string& argument : command) request += argument + '\0';
  SendAll(starter_, request);
  if (const std::string answer = AnswerLine(starter_, 30000); answer != "started")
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
    SendAll(starter_, "stop\n");
    AnswerLine(starter_, 15000);  // "stopped": the server's files are complete
  } catch (const std::runtime_error&) {
  }
  starter_.Close();
}
