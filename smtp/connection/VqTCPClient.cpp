#include "smtp/connection/VqTCPClient.h"

#include "platform/ScopeGuard.h"

void TVqTCPClientCustom::SetHost(const std::string& host) {
  host_ = host;
  if (IOHandler()) IOHandler()->Host = host;
}

void TVqTCPClientCustom::SetPort(int32_t port) {
  port_ = port;
  if (IOHandler()) IOHandler()->Port = static_cast<uint16_t>(port);
}

void TVqTCPClientCustom::SetConnectTimeout(int32_t milliseconds) {
  connectTimeout_ = milliseconds;
  if (IOHandler()) IOHandler()->ConnectTimeout = milliseconds;
}

void TVqTCPClientCustom::SetReadTimeout(int32_t milliseconds) {
  readTimeout_ = milliseconds;
  if (IOHandler()) IOHandler()->ReadTimeout = milliseconds;
}

void TVqTCPClientCustom::SetIOHandler(std::unique_ptr<TVqIOHandler> handler) {
  if (handler) CopySettingsTo(*handler);
  TVqTCPConnection::SetIOHandler(std::move(handler));
}

void TVqTCPClientCustom::CopySettingsTo(TVqIOHandler& handler) const {
  handler.Host = host_;
  handler.Port = static_cast<uint16_t>(port_);
  handler.ConnectTimeout = connectTimeout_;
  handler.ReadTimeout = readTimeout_;
  handler.Binding = Binding;
}

void TVqTCPClientCustom::Connect() {
  if (ConnectionOpen()) throw EVqAlreadyConnected("Already connected.");
  if (host_.empty()) throw EVqHostRequired("A Host is required");
  if (port_ < 1 || port_ > 65535) throw EVqPortRequired("A Port is required");
  const bool managed = IOHandler() == nullptr;
  if (managed) {
    SetIOHandler(VqCreateDefaultIOHandler());
    IOHandler()->OnStatus = OnStatus;
  }
  TVqIOHandler& handler = *IOHandler();
  CopySettingsTo(handler);
  TScopeFailureGuard closeOnFailure([this, &handler, managed] {
    handler.Close();
    if (managed) SetIOHandler(nullptr);
  });
  handler.Open();
  DoStatus(hsConnected, host_);
  if (OnConnected) OnConnected(this);
}
