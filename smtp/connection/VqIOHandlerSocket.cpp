/*
 * Drives one TCP socket from reset through allocation, binding and name resolution to connecting,
 * and releases it before the base class closes.
 */
#include "smtp/connection/VqIOHandlerSocket.h"

#include "smtp/connection/VqResolveHost.h"

void TVqIOHandlerSocket::Open() {
  TVqIOHandler::Open();
  socket_.CloseSocket();
  // With no host or no port the handler is marked opened yet has no socket.
  if (Host.empty() || Port == 0) return;
  socket_.AllocateSocket(Binding.IPVersion);
  socket_.Bind(Binding.BoundIP, Binding.BoundPort, Binding.BoundPortMin, Binding.BoundPortMax, Binding.ReuseSocket);
  socket_.SetUseNagle(Binding.UseNagle);
  std::string address = Host;
  if (!VqIsIPAddress(Host, Binding.IPVersion)) {
    DoStatus(hsResolving, Host);
    address = VqResolveHost(Host, Binding.IPVersion);
  }
  DoStatus(hsConnecting, address);
  ConnectSocket(address);
}

void TVqIOHandlerSocket::Close() {
  socket_.CloseSocket();
  TVqIOHandler::Close();
}
