#pragma once
// A socket I/O handler that can switch the open connection to TLS. PlainMode true
// passes bytes unencrypted; switching it to false while open performs the client
// handshake (STARTTLS), switching back passes bytes unencrypted again.
#include "smtp/connection/VqIOHandlerStack.h"

class TVqSSLIOHandlerSocketBase : public TVqIOHandlerStack {
 public:
  bool PlainMode() const { return plainMode_; }
  // Raises when the switch fails; PlainMode then stays as it was.
  void SetPlainMode(bool plainMode) {
    if (plainMode == plainMode_) return;
    if (Opened() && SocketAllocated()) {
      if (plainMode)
        StopTLS();
      else
        StartTLS();
    }
    plainMode_ = plainMode;
  }

 protected:
  virtual void StartTLS() = 0;
  virtual void StopTLS() = 0;

  bool plainMode_ = true;
};
