#include "smtp/connection/VqSSLSocket.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>

#include "platform/TlsTrust.h"
#include "smtp/connection/VqResolveHost.h"
#include "smtp/connection/VqSSLErrors.h"
#include "smtp/connection/VqSocketError.h"

namespace {

using Channel = TVqSSLSocket::Channel;

// False when the socket has no bytes before the channel's deadline or its own receive
// time-out, whichever comes first.
bool ReadableBeforeDeadline(Channel& channel) {
  if (!channel.deadline) return true;
  long long left =
      std::chrono::ceil<std::chrono::milliseconds>(*channel.deadline - std::chrono::steady_clock::now()).count();
  left = std::clamp<long long>(left, 0, INT_MAX);
  if (channel.socket->ReceiveTimeoutMs() > 0) left = std::min<long long>(left, channel.socket->ReceiveTimeoutMs());
  const TSocketWait wait = channel.socket->WaitReadable(static_cast<int>(left));
  return wait.ready || wait.error != 0;  // the receive reports the socket's own error
}

// Enough of the peer's first bytes to tell "220 " or "421-" from a TLS record header.
constexpr size_t kSeenBytes = 4;

// A server that speaks SMTP in clear starts with a reply: three digits, then a blank or a
// hyphen. No TLS record starts so (its first byte, the content type, is 20 to 24).
bool LooksLikeSmtpReply(const std::string& bytes) {
  return bytes.size() == kSeenBytes && std::isdigit(static_cast<unsigned char>(bytes[0])) &&
         std::isdigit(static_cast<unsigned char>(bytes[1])) && std::isdigit(static_cast<unsigned char>(bytes[2])) &&
         (bytes[3] == ' ' || bytes[3] == '-');
}

int ChannelRead(BIO* bio, char* buffer, int size) {
  auto* channel = static_cast<Channel*>(BIO_get_data(bio));
  if (!ReadableBeforeDeadline(*channel)) {
    channel->lastErrno = EAGAIN;  // what an expired socket time-out reports
    return -1;
  }
  const TSocketTransfer result = channel->socket->Receive(buffer, static_cast<size_t>(size));
  channel->lastErrno = result.error;
  if (result.error != 0) return -1;
  if (channel->firstBytes.size() < kSeenBytes)
    channel->firstBytes.append(buffer, std::min(kSeenBytes - channel->firstBytes.size(), result.bytes));
  return static_cast<int>(result.bytes);
}

int ChannelWrite(BIO* bio, const char* data, int size) {
  auto* channel = static_cast<Channel*>(BIO_get_data(bio));
  const TSocketTransfer result = channel->socket->Send(data, static_cast<size_t>(size));
  channel->lastErrno = result.error;
  return result.error != 0 ? -1 : static_cast<int>(result.bytes);
}

long ChannelControl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

int ChannelCreate(BIO* bio) {
  BIO_set_init(bio, 1);
  return 1;
}

// A socket channel without retry flags: the sockets block, so a call that returns early
// ran into the socket's time-out and is reported as that, never repeated.
BIO_METHOD* ChannelMethod() {
  static BIO_METHOD* method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "vq socket");
    if (m != nullptr) {
      BIO_meth_set_read(m, ChannelRead);
      BIO_meth_set_write(m, ChannelWrite);
      BIO_meth_set_ctrl(m, ChannelControl);
      BIO_meth_set_create(m, ChannelCreate);
    }
    return m;
  }();
  return method;
}

}  // namespace

TVqSSLSocket::TVqSSLSocket(SSL_CTX* context, TStreamSocket& socket, void* appData) : channel_{&socket, 0, {}, {}} {
  ERR_clear_error();
  ssl_ = SSL_new(context);
  if (ssl_ == nullptr) VqRaiseSSLStepError<EVqOSSLCreatingSessionError>("Error creating SSL session.");
  if (SSL_set_app_data(ssl_, appData) != 1) {
    SSL_free(ssl_);
    VqRaiseSSLStepError<EVqOSSLDataBindingError>("Error binding data to SSL socket.");
  }
  BIO* bio = ChannelMethod() != nullptr ? BIO_new(ChannelMethod()) : nullptr;
  if (bio == nullptr) {
    SSL_free(ssl_);
    VqRaiseSSLStepError<EVqOSSLFDSetError>("Error setting File Descriptor for SSL");
  }
  BIO_set_data(bio, &channel_);
  SSL_set_bio(ssl_, bio, bio);
  // One receive takes whatever records have arrived (a pipelining server's replies), rather
  // than a record's five-byte header and then its rest, with a wait on the socket before each.
  SSL_set_read_ahead(ssl_, 1);
}

TVqSSLSocket::~TVqSSLSocket() {
  if (!fatal_ && SSL_is_init_finished(ssl_)) SSL_shutdown(ssl_);
  SSL_free(ssl_);
  ERR_clear_error();
}

void TVqSSLSocket::Connect(const std::string& host, TVqIPVersion ipVersion) {
  if (host.empty())
    throw EVqOSSLConnectError("Error connecting with SSL.\r\nNo host name to check the certificate against.");
  ERR_clear_error();
  bool isAddress = VqIsIPAddress(host, ipVersion);
  // A literal address is checked against the certificate's IP entries and, as RFC 6066
  // asks, not sent as a server name.
  int set = RequireTlsPeerName(SSL_get0_param(ssl_), host, isAddress) &&
            (isAddress || SSL_set_tlsext_host_name(ssl_, host.c_str()));
  if (set != 1) VqRaiseSSLStepError<EVqOSSLConnectError>("Error connecting with SSL.");
  Prepare();
  int result = SSL_connect(ssl_);
  if (result == 1) return;
  NoteFailure(result);
  if (LooksLikeSmtpReply(channel_.firstBytes))
    throw EVqOSSLPlainTextPeer("Error connecting with SSL.\r\nThe server answered in plain text, not with TLS.");
  std::string reason = lastErrorText_;
  if (channel_.firstBytes.empty() && (channel_.lastErrno == EAGAIN || channel_.lastErrno == EWOULDBLOCK))
    throw EVqOSSLSilentPeer("Error connecting with SSL.\r\n" + reason);
  long verified = SSL_get_verify_result(ssl_);
  if (verified != X509_V_OK) reason += " (" + std::string(X509_verify_cert_error_string(verified)) + ")";
  throw EVqOSSLConnectError("Error connecting with SSL.\r\n" + reason);
}

int TVqSSLSocket::Read(char* buffer, int size) {
  Prepare();
  int result = SSL_read(ssl_, buffer, size);
  if (result > 0) return result;
  return NoteFailure(result) ? -1 : 0;
}

int TVqSSLSocket::Write(const char* data, int size) {
  Prepare();
  int result = SSL_write(ssl_, data, size);
  if (result > 0) return result;
  return NoteFailure(result) ? -1 : 0;
}

void TVqSSLSocket::Prepare() {
  ERR_clear_error();
  channel_.lastErrno = 0;
}

bool TVqSSLSocket::NoteFailure(int result) {
  int code = SSL_get_error(ssl_, result);
  if (code == SSL_ERROR_ZERO_RETURN) return false;
  lastSocketError_ = 0;
  lastErrorText_ = VqSSLQueuedErrorText();
  if (code == SSL_ERROR_SSL || code == SSL_ERROR_SYSCALL) fatal_ = true;
  if (!lastErrorText_.empty()) return true;
  if (code == SSL_ERROR_SYSCALL || code == SSL_ERROR_WANT_READ || code == SSL_ERROR_WANT_WRITE) {
    if (channel_.lastErrno == 0 && result == 0) {
      lastErrorText_ = "EOF was observed that violates the protocol";
      return true;
    }
    lastSocketError_ = VqSocketErrorNumber(channel_.lastErrno != 0 ? channel_.lastErrno : EAGAIN);
    lastErrorText_ = EVqSocketError(lastSocketError_, VqSocketErrorDescription(lastSocketError_)).Message();
    return true;
  }
  lastErrorText_ = "TLS error " + std::to_string(code);
  return true;
}

std::string TVqSSLSocket::CipherSummary() const {
  const SSL_CIPHER* cipher = SSL_get_current_cipher(ssl_);
  if (cipher == nullptr) return {};
  return std::string(SSL_get_version(ssl_)) + ", " + SSL_CIPHER_get_name(cipher) + ", " +
         std::to_string(SSL_CIPHER_get_bits(cipher, nullptr)) + " bits";
}
