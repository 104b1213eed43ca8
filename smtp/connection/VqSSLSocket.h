#pragma once
// One TLS connection over an open socket: the client handshake with the server's
// certificate checked against the host name or address, and encrypted reading and
// writing. Bytes go through the connection's TStreamSocket, so a closed peer never raises SIGPIPE.
#include <openssl/ssl.h>

#include <chrono>
#include <optional>
#include <string>

#include "platform/StreamSocket.h"
#include "smtp/connection/VqIOHandler.h"  // TVqIPVersion

class TVqSSLSocket {
 public:
  // Runs over socket, which must outlive the object. appData is handed to the library's
  // callbacks as the connection's application data.
  // Raises EVqOSSLCreatingSessionError, EVqOSSLDataBindingError, EVqOSSLFDSetError.
  TVqSSLSocket(SSL_CTX* context, TStreamSocket& socket, void* appData);
  ~TVqSSLSocket();
  TVqSSLSocket(const TVqSSLSocket&) = delete;
  TVqSSLSocket& operator=(const TVqSSLSocket&) = delete;

  // The client handshake. The certificate must be issued for host (a DNS name, also sent
  // as SNI, or a literal address). Raises EVqOSSLConnectError with the library's reason
  // and, for a refused certificate, the verification's reason; EVqOSSLPlainTextPeer when
  // the peer answered with an SMTP reply in clear instead of a TLS record.
  void Connect(const std::string& host, TVqIPVersion ipVersion);

  // A count, 0 when the peer closed the TLS connection, -1 on error (see LastError...).
  int Read(char* buffer, int size);
  int Write(const char* data, int size);
  // Bytes waiting inside TLS: decrypted, or records read ahead and not yet decrypted.
  bool HasPending() const { return SSL_has_pending(ssl_) == 1; }

  // After -1: the socket error number when the socket failed (10060 when its time-out
  // expired), 0 for a failure of TLS itself; and the text for the user.
  int LastSocketError() const { return lastSocketError_; }
  const std::string& LastErrorText() const { return lastErrorText_; }

  // "TLSv1.3, TLS_AES_256_GCM_SHA384, 256 bits" once connected.
  std::string CipherSummary() const;
  SSL* Handle() const { return ssl_; }

  // Reads of the socket give up at this moment, as if its time-out had expired: a peer
  // trickling a record byte by byte cannot stretch one read (or the handshake) for ever.
  void SetDeadline(std::optional<std::chrono::steady_clock::time_point> deadline) { channel_.deadline = deadline; }

  struct Channel {
    TStreamSocket* socket;
    int lastErrno;
    std::optional<std::chrono::steady_clock::time_point> deadline = {};
    std::string firstBytes;  // the first bytes the peer sent, kept to recognise a plain-text peer
  };

 private:
  // Clears what an earlier call left, so a failure reports its own reason.
  void Prepare();
  // Notes why a call returned result, or returns false when the peer closed.
  bool NoteFailure(int result);

  SSL* ssl_ = nullptr;
  Channel channel_;
  bool fatal_ = false;  // no close-notify after a fatal error
  int lastSocketError_ = 0;
  std::string lastErrorText_;
};
