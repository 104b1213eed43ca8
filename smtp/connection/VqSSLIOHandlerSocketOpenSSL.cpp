/*
 * Carries SMTP traffic over a socket that can change between clear text and TLS. Open connects in
 * clear and builds the TLS context; StartTLS creates a session on that socket and runs the
 * handshake. While TLSRunning holds, raw reads, writes and error checks go to the session,
 * otherwise to the base class. The session uses both the context and the socket, so it has to be
 * dropped before either of them.
 */
#include "smtp/connection/VqSSLIOHandlerSocketOpenSSL.h"

#include <openssl/x509.h>

#include "platform/ScopeGuard.h"
#include "smtp/connection/VqSSLContext.h"
#include "smtp/connection/VqSSLErrors.h"
#include "smtp/connection/VqSSLSocket.h"
#include "smtp/connection/VqSocketError.h"

namespace {

// Each blocking TLS read and write is bounded, so a silent peer cannot hang a handshake.
constexpr int DefaultTLSTimeoutMs = 30000;

bool IsConnectionLoss(int error) {
  return error == VqWSAEConnAborted || error == VqWSAEConnReset || error == VqWSAEShutdown;
}

}  // namespace

// The library's callbacks find their handler through the connection's application data.
struct TVqSSLCallbacks {
  static TVqSSLIOHandlerSocketOpenSSL* Handler(const SSL* ssl) {
    return static_cast<TVqSSLIOHandlerSocketOpenSSL*>(SSL_get_app_data(ssl));
  }

  static void Info(const SSL* ssl, int where, int) {
    auto* handler = Handler(ssl);
    if (handler != nullptr && handler->OnStatusInfo && (where & (SSL_CB_LOOP | SSL_CB_HANDSHAKE_DONE)))
      handler->OnStatusInfo("SSL status: \"" + std::string(SSL_state_string_long(ssl)) + "\"");
  }

  static int Verify(int ok, X509_STORE_CTX* store) {
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* handler = ssl != nullptr ? Handler(ssl) : nullptr;
    if (handler == nullptr || !handler->OnVerifyPeer) return ok;
    bool accepted = handler->OnVerifyPeer(X509_STORE_CTX_get_current_cert(store), ok != 0,
                                          X509_STORE_CTX_get_error_depth(store), X509_STORE_CTX_get_error(store));
    // Gives the refusal a reason, which Connect reads with SSL_get_verify_result and adds to its
    // message.
    if (ok && !accepted) X509_STORE_CTX_set_error(store, X509_V_ERR_APPLICATION_VERIFICATION);
    return ok && accepted ? 1 : 0;
  }
};

TVqSSLIOHandlerSocketOpenSSL::TVqSSLIOHandlerSocketOpenSSL() = default;

// TLS goes before the socket it runs on.
TVqSSLIOHandlerSocketOpenSSL::~TVqSSLIOHandlerSocketOpenSSL() = default;

// In a switch through SetPlainMode, plainMode_ stays true until StartTLS has returned, so this is
// still false during that handshake.
bool TVqSSLIOHandlerSocketOpenSSL::TLSRunning() const { return !plainMode_ && ssl_ != nullptr; }

void TVqSSLIOHandlerSocketOpenSSL::Open() {
  ssl_.reset();
  bool plainMode = plainMode_;
  plainMode_ = true;  // the TCP connect itself is always plain
  {
    // Restores the setting even when the connect throws.
    TScopeGuard restore([this, plainMode] { plainMode_ = plainMode; });
    TVqSSLIOHandlerSocketBase::Open();
  }
  // A context left by an earlier Open is reused, so changed SSLOptions take effect only after a
  // Close.
  if (context_ == nullptr) {
    try {
      CreateContext();
    } catch (const EVqOSSLCouldNotLoadSSLLibrary&) {
      // Without the library an unencrypted dialogue can still start; STARTTLS will fail.
      if (!plainMode_) throw;
    }
  }
  if (!plainMode_ && SocketAllocated()) StartTLS();
}

void TVqSSLIOHandlerSocketOpenSSL::CreateContext() {
  context_ = std::make_unique<TVqSSLContext>(SSLOptions);
  SSL_CTX* context = context_->Context();
  // If no handler is assigned by now, the callback stays uninstalled for the life of this context.
  if (OnStatusInfo) SSL_CTX_set_info_callback(context, TVqSSLCallbacks::Info);
  if (OnVerifyPeer) SSL_CTX_set_verify(context, SSL_CTX_get_verify_mode(context), TVqSSLCallbacks::Verify);
}

void TVqSSLIOHandlerSocketOpenSSL::Close() {
  // The session's destructor may still send a close-notify, so the socket must be open here.
  ssl_.reset();
  context_.reset();
  TVqSSLIOHandlerSocketBase::Close();
}

void TVqSSLIOHandlerSocketOpenSSL::StartTLS() {
  // Bytes that arrived before the handshake were sent in clear, whoever sent them
  // (RFC 3207 section 4.2): reading them later as if protected would let them be injected.
  if (!ReceiveBuffer().Empty())
    throw EVqOSSLConnectError("Error connecting with SSL.\r\nUnencrypted data followed the reply to STARTTLS.");
  if (context_ == nullptr) throw EVqOSSLCouldNotLoadSSLLibrary("Could not load SSL library.");
  socket_.SetTimeouts(ReadTimeout > 0 ? ReadTimeout : DefaultTLSTimeoutMs);
  ssl_ = std::make_unique<TVqSSLSocket>(context_->Context(), socket_.Stream(), this);
  {
    TScopeFailureGuard dropOnFailure([this] { ssl_.reset(); });
    TVqReplyDeadline handshake(*this);
    ssl_->SetDeadline(Deadline());
    try {
      ssl_->Connect(Host, Binding.IPVersion);
    } catch (const EVqOSSLConnectError&) {
      // A handshake cut off by the deadline also surfaces as a connect error, so the clock tells
      // the two apart. Before the deadline, the plain-text and silent-peer errors, which derive
      // from this one, are rethrown with their own type.
      if (Deadline() && Clock::now() >= *Deadline()) RaiseTooSlow("der TLS-Aufbau");
      throw;
    }
  }
  if (OnStatusInfo) OnStatusInfo("Cipher: " + ssl_->CipherSummary());
}

void TVqSSLIOHandlerSocketOpenSSL::StopTLS() {
  ssl_.reset();
  socket_.SetTimeouts(0);
}

bool TVqSSLIOHandlerSocketOpenSSL::Readable(int timeoutMs) {
  // Read-ahead may already have moved the data from the socket into the TLS layer, where a wait on
  // the socket would miss it.
  if (TLSRunning() && ssl_->HasPending()) return true;
  return TVqSSLIOHandlerSocketBase::Readable(timeoutMs);
}

int TVqSSLIOHandlerSocketOpenSSL::RawReceive(char* buffer, int size) {
  if (!TLSRunning()) return TVqSSLIOHandlerSocketBase::RawReceive(buffer, size);
  ssl_->SetDeadline(Deadline());
  return ssl_->Read(buffer, size);
}

int TVqSSLIOHandlerSocketOpenSSL::RawSend(const char* data, int size) {
  return TLSRunning() ? ssl_->Write(data, size) : TVqSSLIOHandlerSocketBase::RawSend(data, size);
}

int TVqSSLIOHandlerSocketOpenSSL::CheckForError(int result) {
  if (!TLSRunning()) return TVqSSLIOHandlerSocketBase::CheckForError(result);
  // The session has noted the cause, so result is not needed. A lost connection or a time-out,
  // such as 10054 or 10060, is returned to the caller; 0, a failure of TLS itself, raises.
  int error = ssl_->LastSocketError();
  if (IsConnectionLoss(error) || error == VqWSAETimedOut) return error;
  TVqSSLIOHandlerSocketOpenSSL::RaiseError(error);
}

void TVqSSLIOHandlerSocketOpenSSL::RaiseError(int error) {
  // A lost connection is reported as a socket error; other TLS failures carry the session's text.
  if (!TLSRunning() || IsConnectionLoss(error)) TVqSSLIOHandlerSocketBase::RaiseError(error);
  throw EVqOpenSSLAPISSLError(ssl_->LastErrorText());
}
