/*
 * Passes the raw operations to the socket and translates its errors to Windows Sockets numbers. A
 * failed receive or send stores its error at once; CheckForError ignores its argument and
 * classifies that stored value, so it must run before another failing operation replaces it.
 */
#include "smtp/connection/VqIOHandlerStack.h"

#include "smtp/connection/VqSocketError.h"

void TVqIOHandlerStack::ConnectSocket(const std::string& address) { socket_.Connect(address, Port, ConnectTimeout); }

bool TVqIOHandlerStack::Readable(int timeoutMs) {
  if (!socket_.HandleAllocated()) throw EVqConnClosedGracefully("Connection Closed Gracefully.");
  return socket_.Readable(timeoutMs);
}

int TVqIOHandlerStack::RawReceive(char* buffer, int size) {
  auto result = socket_.Receive(buffer, static_cast<size_t>(size));
  if (result < 0) lastErrno_ = socket_.LastError();
  return static_cast<int>(result);
}

int TVqIOHandlerStack::RawSend(const char* data, int size) {
  auto result = socket_.Send(data, static_cast<size_t>(size));
  if (result < 0) lastErrno_ = socket_.LastError();
  return static_cast<int>(result);
}

int TVqIOHandlerStack::CheckForError(int) {
  int number = VqSocketErrorNumber(lastErrno_);
  if (number == VqWSAEConnAborted || number == VqWSAEConnReset || number == VqWSAEShutdown || number == VqWSAETimedOut)
    return number;
  // Qualified, so a derived transport's own RaiseError is not called for a plain socket error.
  TVqIOHandlerStack::RaiseError(number);
}

void TVqIOHandlerStack::RaiseError(int error) { VqRaiseSocketError(error); }
