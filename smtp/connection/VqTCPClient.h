#pragma once
// A TCP client: where to connect, time-outs, binding, the connect sequence and the TLS
// mode of its connection.
#include <cstdint>
#include <memory>
#include <string>

#include "smtp/connection/VqExplicitTLSClient.h"
#include "smtp/connection/VqTCPConnection.h"

class TVqSSLIOHandlerSocketBase;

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

  TVqUseTLS UseTLS() const { return useTLS_; }
  // Only while not connected; any TLS mode needs a TLS-capable handler. The port stays as
  // it is: the caller sets the one the mode needs.
  virtual void SetUseTLS(TVqUseTLS value);
  TVqOnTLSNotAvailable OnTLSNotAvailable;

  // Attaching copies all settings to the handler; a handler that cannot do TLS switches UseTLS off.
  void SetIOHandler(std::unique_ptr<TVqIOHandler> handler) override;

  // Opens the handler (a socket handler of its own when none is attached), then raises
  // hsConnected and OnConnected. On failure the handler is closed again.
  void Connect();

 protected:
  // The attached handler when it can do TLS, else null.
  TVqSSLIOHandlerSocketBase* TLSHandler() const;
  // Before connecting: the connection starts encrypted only under implicit TLS.
  void PrepareTLS();
  // Whether the dialogue may go on without TLS the server does not offer.
  bool ContinueWithoutTLS();
  // The TLS handshake after the server accepted the upgrade. Any failure, including
  // bytes the server sent ahead of the handshake, raises "SSL negotiation failed.".
  void StartTLS();

 private:
  void CopySettingsTo(TVqIOHandler& handler) const;

  std::string host_;
  int32_t port_ = 0;
  int32_t connectTimeout_ = 0;
  int32_t readTimeout_ = -1;
  TVqUseTLS useTLS_ = utNoTLSSupport;
};

// The handler a client uses when none is attached: a plain TCP socket.
std::unique_ptr<TVqIOHandler> VqCreateDefaultIOHandler();
