/*
 * Wraps one non-blocking socket, plain or under TLS, in calls that end with a Result. Fill and
 * Write try the transfer first and go to Wait only when it cannot proceed, then try again until
 * their deadline. AfterSslCall does the same translation for OpenSSL, whose reads, writes and
 * handshakes may each need either direction. Input collects in buffer_, from which ReadLine takes
 * lines and callers of Buffered() take raw bytes. Close, Hangup and Reset differ in what the
 * client sees, and each leaves socket_ at -1, which turns further calls of them into no-ops.
 */
#include "tests/support/ServerConnection.h"

#include <openssl/err.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "tests/support/TestSockets.h"

namespace {

constexpr std::size_t kChunk = 256 * 1024;

// Empties this thread's OpenSSL error queue, oldest entry first, joined by "; ". The result is
// empty when nothing was queued.
std::string OpenSslErrors() {
  std::string text;
  while (unsigned long code = ERR_get_error()) {
    char line[256];
    ERR_error_string_n(code, line, sizeof line);
    text += text.empty() ? "" : "; ";
    text += line;
  }
  return text;
}

}  // namespace

ServerConnection::ServerConnection(int socket, int stopFd, std::chrono::milliseconds timeout)
    : socket_(socket), stopFd_(stopFd), timeout_(timeout) {
  // The deadlines depend on this: a blocking read or write would never get back to Wait.
  MakeNonBlocking(socket_);
}

ServerConnection::~ServerConnection() { Close(); }

// Ok means only that the socket has some event, errors and hang-ups included; the caller's next
// attempt finds out which.
ServerConnection::Result ServerConnection::Wait(short events, Clock::time_point deadline) {
  for (;;) {
    pollfd fds[2] = {{socket_, events, 0}, {stopFd_, POLLIN, 0}};
    // Computed anew in each round, so an interrupted poll does not extend the deadline. Less than
    // one millisecond left truncates to 0 and counts as timed out.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return Result::TimedOut;
    const int ready = PollSockets(fds, 2, static_cast<int>(left.count()));
    if (ready < 0 && PollInterrupted()) continue;
    if (ready < 0) return Result::Failed;
    // Checked before the socket, so a shutdown wins even while the client keeps sending. The
    // descriptor is not read here and stays readable for later waits.
    if (fds[1].revents) return Result::Stopped;
    if (fds[0].revents) return Result::Ok;
  }
}

// Must directly follow the SSL call, since SSL_get_error looks at that call's return value and the
// thread's error queue. In the default case the queue is left alone, so StartTls can turn it into
// text.
ServerConnection::Result ServerConnection::AfterSslCall(int returned, Clock::time_point deadline) {
  switch (SSL_get_error(ssl_, returned)) {
    case SSL_ERROR_WANT_READ: return Wait(POLLIN, deadline);
    case SSL_ERROR_WANT_WRITE: return Wait(POLLOUT, deadline);
    case SSL_ERROR_ZERO_RETURN: return Result::Closed;
    case SSL_ERROR_SYSCALL: ERR_clear_error(); return Result::Closed;
    default: return Result::Failed;
  }
}

// Appends whatever one successful read returns, at least one byte on Ok. One deadline covers all
// waits of the call.
ServerConnection::Result ServerConnection::Fill() {
  if (!IsOpen()) return Result::Closed;
  const auto deadline = Clock::now() + timeout_;
  const std::size_t old = buffer_.size();
  // Makes room to read straight into the buffer. With 10 bytes held and 5 received the size ends
  // at 15; on failure it goes back to 10, so no filler bytes remain.
  buffer_.resize(old + kChunk);
  Result result = Result::Ok;
  for (;;) {
    if (ssl_) {
      // Reads before waiting, because OpenSSL may hold decrypted bytes that a poll of the socket
      // would not show.
      const int got = SSL_read(ssl_, buffer_.data() + old, static_cast<int>(kChunk));
      if (got > 0) {
        buffer_.resize(old + got);
        return Result::Ok;
      }
      result = AfterSslCall(got, deadline);
    } else {
      const long got = ReceiveSome(socket_, buffer_.data() + old, kChunk);
      if (got > 0) {
        buffer_.resize(old + got);
        return Result::Ok;
      }
      // Zero is the orderly end of the stream; an error other than "would block", such as a reset,
      // is treated as closed too.
      if (got == 0 || !SocketWouldBlock())
        result = Result::Closed;
      else
        result = Wait(POLLIN, deadline);
    }
    if (result != Result::Ok) break;
  }
  buffer_.resize(old);
  return result;
}

ServerConnection::Result ServerConnection::ReadLine(std::string& line, std::size_t maxLength) {
  std::size_t searched = 0;
  for (;;) {
    const std::size_t end = buffer_.find("\r\n", searched);
    // A CRLF beyond maxLength is not accepted here and fails in the size check below.
    if (end != std::string::npos && end <= maxLength) {
      line.assign(buffer_, 0, end);
      buffer_.erase(0, end + 2);
      return Result::Ok;
    }
    // With maxLength 10, 11 bytes may still be ten characters and a CR whose LF is on its way; 12
    // bytes without an accepted CRLF cannot be.
    if (buffer_.size() > maxLength + 1) return Result::Failed;
    // Steps back one byte in case the chunk ended between CR and LF. After "250 ok\r" the search
    // resumes at 6 and finds the pair once "\n" arrives.
    searched = buffer_.empty() ? 0 : buffer_.size() - 1;
    if (const Result result = Fill(); result != Result::Ok) return result;
  }
}

// Returns Ok only when all bytes were handed over; on failure a part may already have been sent.
// The deadline covers the whole call, not each piece.
ServerConnection::Result ServerConnection::Write(std::string_view bytes) {
  if (!IsOpen()) return Result::Closed;
  const auto deadline = Clock::now() + timeout_;
  while (!bytes.empty()) {
    Result result;
    if (ssl_) {
      // The length is an int, hence the cap. After a wait the call is repeated with the same
      // pointer and length, as OpenSSL requires for a retried write.
      const int sent = SSL_write(ssl_, bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 30)));
      if (sent > 0) {
        bytes.remove_prefix(sent);
        continue;
      }
      result = AfterSslCall(sent, deadline);
    } else {
      const long sent = SendSome(socket_, bytes.data(), bytes.size());
      if (sent > 0) {
        bytes.remove_prefix(sent);
        continue;
      }
      result = SocketWouldBlock() ? Wait(POLLOUT, deadline) : Result::Closed;
    }
    if (result != Result::Ok) return result;
  }
  return Result::Ok;
}

ServerConnection::Result ServerConnection::StartTls(const TestCertificate& certificate, std::string& error) {
  // Drops older entries so that the error text describes this handshake only.
  ERR_clear_error();
  context_ = SSL_CTX_new(TLS_server_method());
  // A client that drops the TCP connection without close_notify counts as closed.
  SSL_CTX_set_options(context_, SSL_OP_IGNORE_UNEXPECTED_EOF);
  if (SSL_CTX_use_certificate_chain_file(context_, certificate.certFile.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(context_, certificate.keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
    const std::string why = OpenSslErrors();
    // Runs after the error text is collected and before the throw, so the connection is left
    // without TLS state.
    FreeTls();
    throw std::runtime_error("cannot load the certificate " + certificate.certFile + ": " + why);
  }
  ssl_ = SSL_new(context_);
  // SSL_set_fd does not take ownership of the socket: freeing ssl_ leaves it open, and after a
  // failed handshake the caller still has to close it.
  SSL_set_fd(ssl_, socket_);
  const auto deadline = Clock::now() + timeout_;
  for (;;) {
    const int done = SSL_accept(ssl_);
    if (done == 1) return Result::Ok;
    const Result result = AfterSslCall(done, deadline);
    if (result != Result::Ok) {
      error = OpenSslErrors();
      FreeTls();
      return result;
    }
  }
}

// May be called without TLS, as OpenSSL ignores null in both calls. Clearing the pointers makes
// TlsActive() false and a second call harmless.
void ServerConnection::FreeTls() {
  SSL_free(ssl_);
  SSL_CTX_free(context_);
  ssl_ = nullptr;
  context_ = nullptr;
}

ServerConnection::Result ServerConnection::Stall(std::chrono::milliseconds duration) {
#ifdef _WIN32
  // WSAPoll has no POLLRDHUP: a readable socket is a hang-up only when a peek finds its end.
  const auto deadline = Clock::now() + duration;
  for (;;) {
    const Result result = Wait(POLLIN, deadline);
    if (result == Result::TimedOut) return Result::Ok;
    if (result != Result::Ok) return result;
    char byte;
    if (recv(socket_, &byte, 1, MSG_PEEK) <= 0 && !SocketWouldBlock()) return Result::Closed;
    // Unread data keeps the socket readable, so Wait would return at once each time; the short
    // sleep prevents a busy loop.
    std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(20), deadline - Clock::now()));
  }
#else
  const Result result = Wait(POLLRDHUP, Clock::now() + duration);
  // The meanings swap: an event means the client hung up, and running out of time is the success.
  // Incoming data does not end the wait, because only POLLRDHUP is requested.
  return result == Result::Ok ? Result::Closed : result == Result::TimedOut ? Result::Ok : result;
#endif
}

void ServerConnection::Close() {
  if (!IsOpen()) return;
  if (ssl_) SSL_shutdown(ssl_);  // one attempt at close_notify; the socket is non-blocking
  FreeTls();
  CloseSocket(socket_);
  socket_ = -1;
}

void ServerConnection::Hangup() {
  if (!IsOpen()) return;
  FreeTls();  // no close_notify: the peer sees a plain FIN in the middle of TLS
  CloseSocket(socket_);
  socket_ = -1;
}

void ServerConnection::Reset() {
  if (!IsOpen()) return;
  // Has to come before CloseSocket, as it changes how closing the still open socket behaves.
  ResetOnClose(socket_);
  FreeTls();
  CloseSocket(socket_);
  socket_ = -1;
}
