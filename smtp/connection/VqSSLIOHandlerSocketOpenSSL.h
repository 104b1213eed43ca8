#pragma once
// The TLS-capable socket I/O handler of the SMTP client. It connects unencrypted and
// builds its TLS context while still plain; switching PlainMode off (after the server
// accepted STARTTLS) runs the client handshake, in which the server's certificate must
// chain to a trusted root and be issued for Host.
//
// The library's headers stay out of this one: they declare names (UI) that clash with ours.
#include <functional>
#include <memory>
#include <string>

#include "smtp/connection/VqSSLIOHandlerSocketBase.h"
#include "smtp/connection/VqSSLOptions.h"

class TVqSSLContext;
class TVqSSLSocket;
typedef struct x509_st X509;

class TVqSSLIOHandlerSocketOpenSSL : public TVqSSLIOHandlerSocketBase {
 public:
  TVqSSLOptions SSLOptions;
  // Status texts of the TLS layer: the handshake's states and the cipher chosen.
  std::function<void(const std::string& text)> OnStatusInfo;
  // Asked for each certificate of the server's chain after the library's own check.
  // It can refuse a certificate (return false), never accept one the check refused.
  std::function<bool(X509* certificate, bool ok, int depth, int error)> OnVerifyPeer;

  TVqSSLIOHandlerSocketOpenSSL();
  ~TVqSSLIOHandlerSocketOpenSSL() override;

  // Connects unencrypted, then prepares the TLS context; starts TLS at once when
  // PlainMode is false (implicit TLS).
  void Open() override;
  void Close() override;
  bool Readable(int timeoutMs) override;
  int RawReceive(char* buffer, int size) override;
  int RawSend(const char* data, int size) override;
  int CheckForError(int result) override;
  [[noreturn]] void RaiseError(int error) override;

 protected:
  void StartTLS() override;
  void StopTLS() override;

 private:
  void CreateContext();
  bool TLSRunning() const;

  std::unique_ptr<TVqSSLContext> context_;
  std::unique_ptr<TVqSSLSocket> ssl_;

  friend struct TVqSSLCallbacks;
};
