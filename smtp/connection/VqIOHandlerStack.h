#pragma once
// The socket I/O handler with a connect time-out and the raw socket operations.
#include "smtp/connection/VqIOHandlerSocket.h"

class TVqIOHandlerStack : public TVqIOHandlerSocket {
 public:
  // Without a socket raises "Connection Closed Gracefully.".
  bool Readable(int timeoutMs) override;
  int RawReceive(char* buffer, int size) override;
  int RawSend(const char* data, int size) override;
  int CheckForError(int result) override;
  [[noreturn]] void RaiseError(int error) override;

 protected:
  // ConnectTimeout 0 connects directly, -1 waits without limit, above 0 gives up with
  // "Connect timed out." after that many milliseconds.
  void ConnectSocket(const std::string& address) override;

 private:
  int lastErrno_ = 0;  // of the last failed raw receive or send
};
