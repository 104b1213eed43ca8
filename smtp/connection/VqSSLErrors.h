#pragma once
// Failures of the TLS layer and the library's reason for them.
#include <string>

#include "platform/VqException.h"

VQ_DECLARE_EXCEPTION(EVqOSSLCouldNotLoadSSLLibrary, EVqException);  // "Could not load SSL library."
VQ_DECLARE_EXCEPTION(EVqOSSLGetMethodError, EVqException);          // "Error getting SSL method."
VQ_DECLARE_EXCEPTION(EVqOSSLSettingCipherError, EVqException);      // "SetCipher failed."
VQ_DECLARE_EXCEPTION(EVqOpenSSLAPISSLError, EVqException);          // a TLS read or write failed

// A step failed with the library's reason after CR LF in the message.
VQ_DECLARE_EXCEPTION(EVqOSSLUnderlyingCryptoError, EVqException);
VQ_DECLARE_EXCEPTION(EVqOSSLCreatingContextError, EVqOSSLUnderlyingCryptoError);  // "Error creating SSL context."
VQ_DECLARE_EXCEPTION(EVqOSSLLoadingRootCertError, EVqOSSLUnderlyingCryptoError);  // "Could not load root certificate."
VQ_DECLARE_EXCEPTION(EVqOSSLCreatingSessionError, EVqOSSLUnderlyingCryptoError);  // "Error creating SSL session."
VQ_DECLARE_EXCEPTION(EVqOSSLDataBindingError, EVqOSSLUnderlyingCryptoError);      // "Error binding data to SSL socket."
VQ_DECLARE_EXCEPTION(EVqOSSLFDSetError, EVqOSSLUnderlyingCryptoError);    // "Error setting File Descriptor for SSL"
VQ_DECLARE_EXCEPTION(EVqOSSLConnectError, EVqOSSLUnderlyingCryptoError);  // "Error connecting with SSL."
// The handshake failed because the peer greeted in clear (a plain SMTP server on that port).
VQ_DECLARE_EXCEPTION(EVqOSSLPlainTextPeer, EVqOSSLConnectError);
// The handshake failed because the peer sent nothing at all within the read time-out.
VQ_DECLARE_EXCEPTION(EVqOSSLSilentPeer, EVqOSSLConnectError);

// The library's first queued error as text (at most 159 characters), or empty.
std::string VqSSLQueuedErrorText();

// Raises exception E with "<message>\r\n<first queued library error>".
template <class E>
[[noreturn]] void VqRaiseSSLStepError(const std::string& message) {
  throw E(message + "\r\n" + VqSSLQueuedErrorText());
}
