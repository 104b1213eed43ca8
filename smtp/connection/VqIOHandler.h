#pragma once
// The I/O handler: received bytes, line reading with time-out and length limit, byte,
// line and dot-escaped data-line writing with optional batching. Transports (sockets,
// TLS, streams) derive from it and supply the raw operations below.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/VqException.h"
#include "smtp/connection/VqBuffer.h"
#include "smtp/connection/VqComponent.h"

VQ_DECLARE_EXCEPTION(EVqNotConnected, EVqException);          // "Not Connected"
VQ_DECLARE_EXCEPTION(EVqReadTimeout, EVqException);           // "Read timed out."
VQ_DECLARE_EXCEPTION(EVqClosedSocket, EVqException);          // "Disconnected."
VQ_DECLARE_EXCEPTION(EVqConnClosedGracefully, EVqException);  // "Connection Closed Gracefully."
// A reply or handshake still incomplete at its deadline, however its bytes trickled in.
VQ_DECLARE_EXCEPTION(EVqReplyTooSlow, EVqReadTimeout);
VQ_DECLARE_EXCEPTION(EVqReadLnMaxLineLengthExceeded, EVqException);    // "Max line length exceeded."
VQ_DECLARE_EXCEPTION(EVqReadLnWaitMaxAttemptsExceeded, EVqException);  // "Max line read attempts exceeded."
VQ_DECLARE_EXCEPTION(EVqAlreadyConnected, EVqException);               // "Already connected."
VQ_DECLARE_EXCEPTION(EVqHostRequired, EVqException);                   // "A Host is required"
VQ_DECLARE_EXCEPTION(EVqPortRequired, EVqException);                   // "A Port is required"

enum TVqMaxLineAction { maException, maSplit };
enum TVqIPVersion { Vq_IPv4 = 0, Vq_IPv6 = 1 };
enum TVqReuseSocket { rsOSDependent = 0, rsTrue = 1, rsFalse = 2 };

// Where and how a socket transport binds; other transports ignore it.
struct TVqSocketBinding {
  std::string BoundIP;
  uint16_t BoundPort = 0;
  uint16_t BoundPortMin = 0;
  uint16_t BoundPortMax = 0;
  TVqIPVersion IPVersion = Vq_IPv4;
  TVqReuseSocket ReuseSocket = rsOSDependent;
  bool UseNagle = true;
};

class TVqIOHandler : public TVqComponent {
 public:
  // Empty lines ReceiveNonEmptyLine skips, and lines one reply may have, before giving up.
  static constexpr int kMaxLineAttempts = 1000;
  // ReadTimeout bounds each wait for bytes; a peer sending a byte just inside it could
  // still stretch one reply for ever. So a whole reply, and a whole TLS handshake, must
  // be complete within this many read time-outs (none when ReadTimeout is unlimited).
  static constexpr int kReplyDeadlineFactor = 3;
  using Clock = std::chrono::steady_clock;

  std::string Host;
  uint16_t Port = 0;
  int32_t ConnectTimeout = 0;  // 0: direct connect; -1: no limit; >0: limit in ms
  int32_t ReadTimeout = -1;    // -1 and 0: wait without limit
  int32_t RecvBufferSize = 32768;
  int32_t SendBufferSize = 32768;
  int32_t MaxLineLength = 16384;  // 0 or less: no limit
  TVqMaxLineAction MaxLineAction = maException;
  TVqSocketBinding Binding;

  TVqIOHandler();

  bool Opened() const { return opened_; }
  bool PeerClosed() const { return peerClosed_; }
  bool LineTimedOut() const { return lineTimedOut_; }
  TVqBuffer& ReceiveBuffer() { return receiveBuffer_; }
  // The moment every read gives up (see TVqReplyDeadline); none outside a reply.
  std::optional<Clock::time_point> Deadline() const { return deadline_; }
  void SetDeadline(std::optional<Clock::time_point> deadline) { deadline_ = deadline; }
  // Raises EVqReplyTooSlow naming what was too slow ("seine Antwort", "der TLS-Aufbau").
  [[noreturn]] void RaiseTooSlow(const std::string& what) const;

  // --- Transport hooks ---------------------------------------------------------------
  // Resets the buffers and flags and marks the handler opened; transports then connect.
  virtual void Open();
  // Marks the handler closed and drops a pending write batch; transports release the socket first.
  virtual void Close();
  // Whether an OS socket (or other channel) is currently allocated.
  virtual bool SocketAllocated() const = 0;
  // Waits until bytes can be read; timeoutMs -1 waits without limit. False on time-out.
  virtual bool Readable(int timeoutMs) = 0;
  // Receives up to size bytes: the count, 0 when the peer closed, negative on error.
  virtual int RawReceive(char* buffer, int size) = 0;
  // Sends up to size bytes: the count sent, negative on error.
  virtual int RawSend(const char* data, int size) = 0;
  // Classifies a negative RawReceive/RawSend result: returns 10053, 10054, 10058 or
  // 10060 (Windows Sockets numbers) and raises the socket error for any other.
  virtual int CheckForError(int result) = 0;
  // Raises the socket error (EVqSocketError or a transport's own) for a number.
  [[noreturn]] virtual void RaiseError(int error) = 0;
  // True when the connection is closed (peer closed, fatal error, no socket); then
  // raises "Connection Closed Gracefully." if asked and nothing buffered counts.
  virtual bool CheckPeerClosed(bool raiseException, bool ignoreBuffer);
  // Unread bytes waiting, or an open handler with an allocated socket the peer kept open.
  virtual bool IsConnected();

  // --- Reading -------------------------------------------------------------------------
  // Bytes taken in; 0 when the peer closed, -1 on time-out. timeout -1 means ReadTimeout.
  int FillReceiveBuffer(bool raiseExceptionIfDisconnected = true, int timeout = -1,
                        bool raiseExceptionOnTimeout = true);
  // One line without its terminator (a CR before an LF terminator is dropped); empty
  // with LineTimedOut set when the time-out elapsed. maxLength -1 means MaxLineLength.
  std::string ReceiveLine(std::string_view terminator = "\n", int timeout = -1, int maxLength = -1);
  // The next line that is not blank once trimmed, trimmed.
  std::string ReceiveNonEmptyLine();
  // Exactly count raw bytes.
  std::string ReadBytes(int32_t count);

  // --- Writing -------------------------------------------------------------------------
  void Write(std::string_view bytes);
  // Text (UTF-8, sent 7-bit) followed by CR LF.
  void WriteLine(std::string_view text);
  // As WriteLine, with a leading "." doubled.
  void WriteDataLine(std::string_view text);
  void WriteDataLines(const std::vector<std::string>& lines, bool terminate);
  // WriteLine for each line, inside one write batch.
  void WriteLines(const std::vector<std::string>& lines);

  // threshold > 0: send whenever that many bytes are collected; else only at the end.
  void BeginWriteBatch(int32_t threshold = -1);
  void EndWriteBatch();
  void AbortWriteBatch();
  bool WriteBatching() const { return batching_; }

 protected:
  // Sends all bytes through RawSend, counting them as write work.
  void SendNow(std::string_view bytes);
  // Closes after the peer closed; raises hsDisconnected on this handler.
  void CloseAfterPeerClosed();

 private:
  TVqBuffer receiveBuffer_;
  std::unique_ptr<char[]> receiveChunk_;  // what one receive takes in
  size_t receiveChunkSize_ = 0;
  std::string writeBuffer_;
  bool batching_ = false;
  int32_t writeThreshold_ = -1;
  bool opened_ = false;
  bool peerClosed_ = false;
  bool lineTimedOut_ = false;
  std::optional<Clock::time_point> deadline_;
};

// While it lives, every read of the handler ends kReplyDeadlineFactor read time-outs
// after its start; an enclosing deadline that comes sooner stays in force.
class TVqReplyDeadline {
 public:
  explicit TVqReplyDeadline(TVqIOHandler& handler);
  ~TVqReplyDeadline();
  TVqReplyDeadline(const TVqReplyDeadline&) = delete;
  TVqReplyDeadline& operator=(const TVqReplyDeadline&) = delete;

 private:
  TVqIOHandler& handler_;
  std::optional<TVqIOHandler::Clock::time_point> outer_;
};

// The wire form of text: every character above 127 becomes '?'.
std::string VqTextToBytes(std::string_view text);
// Text of received bytes: every byte above 127 becomes '?'.
std::string VqBytesToText(std::string_view bytes);
