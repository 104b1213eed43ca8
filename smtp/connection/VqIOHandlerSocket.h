#pragma once
// An I/O handler on one operating-system TCP socket: opening binds the socket as
// Binding says, resolves Host and connects; closing releases the socket.
#include <string>

#include "smtp/connection/VqIOHandler.h"
#include "smtp/connection/VqSocketHandle.h"

class TVqIOHandlerSocket : public TVqIOHandler {
 public:
  // Resets the handler, then with a Host and a Port: allocate, bind, resolve, connect.
  void Open() override;
  void Close() override;
  bool SocketAllocated() const override { return socket_.HandleAllocated(); }

  TVqSocketHandle& Socket() { return socket_; }

 protected:
  // Connects the allocated and bound socket to the resolved address.
  virtual void ConnectSocket(const std::string& address) = 0;

  TVqSocketHandle socket_;
};
