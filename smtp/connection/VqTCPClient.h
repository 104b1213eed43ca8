#pragma once
// A TCP client: where to connect, time-outs, binding, and the connect sequence.
#include <cstdint>
#include <memory>
#include <string>

#include "smtp/connection/VqTCPConnection.h"

class TVqTCPClientCustom : public TVqTCPConnection {
 public:
  // Setting these also sets them on the attached I/O handler.
  const std::string& Host() const { return host_; }
  void SetHost(const std::string& host);
  // Kept wider than a port so that an out-of-range value is refused, never wrapped.
  int32_t Port() const { return port_; }
  void SetPort(int32_t port);
  int32_t ConnectTimeout() const { return connectTimeout_; }
  void SetConnectTimeout(int32_t milliseconds);
  int32_t ReadTimeout() const { return readTimeout_; }
  void SetReadTimeout(int32_t milliseconds);
  // Copied to the handler when it is attached and at every connect.
  TVqSocketBinding Binding;

  TVqNotifyEvent OnConnected;

  // Attaching copies all settings to the handler.
  void SetIOHandler(std::unique_ptr<TVqIOHandler> handler) override;

  // Opens the handler (a socket handler of its own when none is attached), then raises
  // hsConnected and OnConnected. On failure the handler is closed again.
  void Connect();

 private:
  void CopySettingsTo(TVqIOHandler& handler) const;

  std::string host_;
  int32_t port_ = 0;
  int32_t connectTimeout_ = 0;
  int32_t readTimeout_ = -1;
};

// The handler a client uses when none is attached: a plain TCP socket.
std::unique_ptr<TVqIOHandler> VqCreateDefaultIOHandler();
