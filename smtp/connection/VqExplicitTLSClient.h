#pragma once
// The TLS modes of a client (TVqTCPClientCustom): TLS from the first byte, or after the
// protocol's upgrade command (explicit, optional or required), and their errors.
#include <functional>

#include "platform/VqException.h"
#include "smtp/connection/VqComponent.h"

enum TVqUseTLS { utNoTLSSupport = 0, utUseImplicitTLS = 1, utUseRequireTLS = 2, utUseExplicitTLS = 3 };

VQ_DECLARE_EXCEPTION(EVqTLSClientError, EVqException);
VQ_DECLARE_EXCEPTION(EVqTLSClientCanNotSetWhileConnected, EVqTLSClientError);
VQ_DECLARE_EXCEPTION(EVqTLSClientSSLIOHandlerRequred, EVqTLSClientError);
VQ_DECLARE_EXCEPTION(EVqTLSClientTLSNotAvailable, EVqTLSClientError);     // "SSL is not available on this server."
VQ_DECLARE_EXCEPTION(EVqTLSClientTLSNegCmdFailed, EVqTLSClientError);     // "Start SSL negotiation command failed."
VQ_DECLARE_EXCEPTION(EVqTLSClientTLSHandShakeFailed, EVqTLSClientError);  // "SSL negotiation failed."

// Asked when the server offers no TLS; leaving the flag true goes on without it.
using TVqOnTLSNotAvailable = std::function<void(TVqComponent* sender, bool& continueWithoutTLS)>;
