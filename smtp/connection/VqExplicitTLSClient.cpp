#include "smtp/connection/VqExplicitTLSClient.h"

#include "smtp/connection/VqSSLIOHandlerSocketBase.h"

TVqSSLIOHandlerSocketBase* TVqExplicitTLSClient::TLSHandler() const {
  return dynamic_cast<TVqSSLIOHandlerSocketBase*>(IOHandler());
}

void TVqExplicitTLSClient::SetUseTLS(TVqUseTLS value) {
  if (ConnectionOpen())
    throw EVqTLSClientCanNotSetWhileConnected("This value can not be set while the client is connected.");
  if (value != utNoTLSSupport && !TLSHandler())
    throw EVqTLSClientSSLIOHandlerRequred("SSL IOHandler is required for this setting");
  useTLS_ = value;
}

void TVqExplicitTLSClient::SetIOHandler(std::unique_ptr<TVqIOHandler> handler) {
  TVqTCPClientCustom::SetIOHandler(std::move(handler));
  if (!TLSHandler() && useTLS_ != utNoTLSSupport) SetUseTLS(utNoTLSSupport);
}

void TVqExplicitTLSClient::PrepareTLS() {
  TVqSSLIOHandlerSocketBase* tls = TLSHandler();
  if ((useTLS_ == utUseRequireTLS || useTLS_ == utUseExplicitTLS) && !tls)
    throw EVqTLSClientSSLIOHandlerRequred("SSL IOHandler is required for this setting");
  if (tls) tls->SetPlainMode(useTLS_ != utUseImplicitTLS);
}

bool TVqExplicitTLSClient::ContinueWithoutTLS() {
  bool goOn = useTLS_ != utUseRequireTLS;
  if (goOn && OnTLSNotAvailable) OnTLSNotAvailable(this, goOn);
  return goOn;
}

void TVqExplicitTLSClient::StartTLS() {
  // Bytes the server sent after its go-ahead would be read as if they came over TLS
  // (RFC 3207, 4.2): the upgrade is refused instead.
  if (!IOHandler()->ReceiveBuffer().Empty()) throw EVqTLSClientTLSHandShakeFailed("SSL negotiation failed.");
  try {
    TLSHandler()->SetPlainMode(false);
  } catch (const EVqReplyTooSlow&) {
    throw;  // already says what happened
  } catch (const std::exception& e) {
    // The handshake's own text says why (an expired or foreign certificate, say).
    throw EVqTLSClientTLSHandShakeFailed(std::string("SSL negotiation failed.\r\n") + e.what());
  }
}
