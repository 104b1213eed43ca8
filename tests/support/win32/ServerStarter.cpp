/*
 * Opens a loopback TCP connection to the port given in the environment, sends one request over it,
 * and reads answers back as lines or as a fixed number of bytes. SendToServerStarter hands the
 * open stream to its caller, who passes it to the reading functions; the stream is the state they
 * share. A failed send or byte read throws, while a failed line read gives an empty string.
 */
#include "tests/support/win32/ServerStarter.h"

#include <cstdlib>
#include <stdexcept>

#include "platform/SocketAddress.h"

TStreamSocket SendToServerStarter(const std::string& who, const std::vector<std::string>& fields,
                                  const std::vector<std::string>& command) {
  const char* port = std::getenv("VQ_SERVER_STARTER");
  // atoi gives 0 for text that does not start with a number, so an empty or wordy value ends here
  // like a missing one.
  if (port == nullptr || std::atoi(port) <= 0)
    throw std::runtime_error(who + ": VQ_SERVER_STARTER names no server starter (scripts/test-windows-core.sh)");
  TStreamSocket starter;
  if (starter.Open(TSocketFamily::IPv4) != 0 ||
      starter.Connect(TSocketAddress::Loopback(static_cast<uint16_t>(std::atoi(port)))) != 0)
    throw std::runtime_error(who + ": no server starter at port " + port);
  std::string request;
  for (const std::string& field : fields) request += field + '\0';
  // The count tells the reader where the command ends: {"a", "b"} goes out as "2", "a", "b", each
  // with its zero byte.
  request += std::to_string(command.size()) + '\0';
  for (const std::string& part : command) request += part + '\0';
  StarterSendAll(starter, request);
  return starter;
}

void StarterSendAll(TStreamSocket& starter, const std::string& bytes) {
  for (size_t sent = 0; sent < bytes.size();) {
    // One Send may take only part of the bytes, so the next round starts behind what was taken.
    const TSocketTransfer transfer = starter.Send(bytes.data() + sent, bytes.size() - sent);
    if (transfer.error != 0) throw std::runtime_error("the server starter closed the connection");
    sent += transfer.bytes;
  }
}

std::string StarterAnswerLine(TStreamSocket& starter, int timeoutMs) {
  std::string line;
  while (line.empty() || line.back() != '\n') {
    if (!starter.WaitReadable(timeoutMs).ready) return "";
    char byte;
    // Read byte by byte so that nothing behind the line end leaves the stream: StarterBytes can
    // then read data that follows the line. The time-out counts for each byte anew.
    if (starter.Receive(&byte, 1).bytes != 1) return "";
    line += byte;
  }
  line.pop_back();
  return line;
}

std::string StarterBytes(TStreamSocket& starter, size_t size, int timeoutMs) {
  std::string bytes(size, '\0');
  for (size_t received = 0; received < size;) {
    if (!starter.WaitReadable(timeoutMs).ready) throw std::runtime_error("the server starter stopped answering");
    const TSocketTransfer transfer = starter.Receive(bytes.data() + received, size - received);
    if (transfer.bytes == 0) throw std::runtime_error("the server starter closed the connection early");
    received += transfer.bytes;
  }
  return bytes;
}
