#pragma once
// A client that can run its connection over TLS: implicitly from the first byte, or
// after the protocol's upgrade command (explicit, optional or required).
#include <functional>
#include <memory>

#include "smtp/connection/VqTCPClient.h"

class TVqSSLIOHandlerSocketBase;

enum TVqUseTLS { utNoTLSSupport = 0, utUseImplicitTLS = 1, utUseRequireTLS = 2, utUseExplicitTLS = 3 };

VQ_DECLARE_EXCEPTION(EVqTLSClientError, EVqException);
VQ_DECLARE_EXCEPTION(EVqTLSClientCanNotSetWhileConnected, EVqTLSClientError);
VQ_DECLARE_EXCEPTION(EVqTLSClientSSLIOHandlerRequred, EVqTLSClientError);
VQ_DECLARE_EXCEPTION(EVqTLSClientTLSNotAvailable, EVqTLSClientError);     // "SSL is not available on this server."
VQ_DECLARE_EXCEPTION(EVqTLSClientTLSNegCmdFailed, EVqTLSClientError);     // "Start SSL negotiation command failed."
VQ_DECLARE_EXCEPTION(EVqTLSClientTLSHandShakeFailed, EVqTLSClientError);  // "SSL negotiation failed."

// Asked when the server offers no TLS; leaving the flag true goes on without it.
using TVqOnTLSNotAvailable = std::function<void(TVqComponent* sender, bool& continueWithoutTLS)>;

class TVqExplicitTLSClient : public TVqTCPClientCustom {
 public:
  TVqUseTLS UseTLS() const { return useTLS_; }
  // Only while not connected; any TLS mode needs a TLS-capable handler. The port stays as
  // it is: the caller sets the one the mode needs.
  virtual void SetUseTLS(TVqUseTLS value);
  // A handler that cannot do TLS switches UseTLS off.
  void SetIOHandler(std::unique_ptr<TVqIOHandler> handler) override;

  TVqOnTLSNotAvailable OnTLSNotAvailable;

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
  TVqUseTLS useTLS_ = utNoTLSSupport;
};
