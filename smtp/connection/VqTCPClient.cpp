/*
 * Keeps the connection settings and carries them to the attached I/O handler, so that they can be
 * set before or after attaching one. Connect validates them, supplies a default handler if needed,
 * opens it and reports success. For TLS, PrepareTLS chooses the mode before the handler opens;
 * after that either StartTLS upgrades the running connection or ContinueWithoutTLS decides whether
 * to go on in plain text.
 */
#include "smtp/connection/VqTCPClient.h"

#include "platform/ScopeGuard.h"
#include "smtp/connection/VqSSLIOHandlerSocketBase.h"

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
  // Tested after the attach, because TLSHandler looks at the handler now in place. Detaching with
  // null also ends here and switches TLS off.
  if (!TLSHandler() && useTLS_ != utNoTLSSupport) SetUseTLS(utNoTLSSupport);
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
  // Checked on the wide field: 65537 would reach the handler as port 1.
  if (port_ < 1 || port_ > 65535) throw EVqPortRequired("A Port is required");
  const bool managed = IOHandler() == nullptr;
  if (managed) {
    SetIOHandler(VqCreateDefaultIOHandler());
    IOHandler()->OnStatus = OnStatus;
  }
  TVqIOHandler& handler = *IOHandler();
  // Binding is a plain field without a setter, so changes made since the attach arrive only
  // through this copy.
  CopySettingsTo(handler);
  // The guard also covers the status and OnConnected callbacks: an exception from them closes the
  // connection. Close must precede the detach, which destroys the handler this reference names.
  TScopeFailureGuard closeOnFailure([this, &handler, managed] {
    handler.Close();
    if (managed) SetIOHandler(nullptr);
  });
  handler.Open();
  DoStatus(hsConnected, host_);
  if (OnConnected) OnConnected(this);
}

TVqSSLIOHandlerSocketBase* TVqTCPClientCustom::TLSHandler() const {
  return dynamic_cast<TVqSSLIOHandlerSocketBase*>(IOHandler());
}

void TVqTCPClientCustom::SetUseTLS(TVqUseTLS value) {
  if (ConnectionOpen())
    throw EVqTLSClientCanNotSetWhileConnected("This value can not be set while the client is connected.");
  if (value != utNoTLSSupport && !TLSHandler())
    throw EVqTLSClientSSLIOHandlerRequred("SSL IOHandler is required for this setting");
  useTLS_ = value;
}

void TVqTCPClientCustom::PrepareTLS() {
  TVqSSLIOHandlerSocketBase* tls = TLSHandler();
  if ((useTLS_ == utUseRequireTLS || useTLS_ == utUseExplicitTLS) && !tls)
    throw EVqTLSClientSSLIOHandlerRequred("SSL IOHandler is required for this setting");
  if (tls) tls->SetPlainMode(useTLS_ != utUseImplicitTLS);
}

bool TVqTCPClientCustom::ContinueWithoutTLS() {
  // Under required TLS the answer is already no, and the event is not asked.
  bool goOn = useTLS_ != utUseRequireTLS;
  if (goOn && OnTLSNotAvailable) OnTLSNotAvailable(this, goOn);
  return goOn;
}

void TVqTCPClientCustom::StartTLS() {
  // Bytes the server sent after its go-ahead would be read as if they came over TLS
  // (RFC 3207, 4.2): the upgrade is refused instead.
  if (!IOHandler()->ReceiveBuffer().Empty()) throw EVqTLSClientTLSHandShakeFailed("SSL negotiation failed.");
  try {
    // Needs a TLS-capable handler; PrepareTLS refuses the explicit and required modes without one.
    TLSHandler()->SetPlainMode(false);
  } catch (const EVqReplyTooSlow&) {
    throw;  // already says what happened
  } catch (const std::exception& e) {
    // The handshake's own text says why (an expired or foreign certificate, say).
    throw EVqTLSClientTLSHandShakeFailed(std::string("SSL negotiation failed.\r\n") + e.what());
  }
}
