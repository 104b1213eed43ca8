/*
 * Turns a transport's raw receive and send into line and byte calls with time-outs, size limits
 * and batching. Reads take from the receive buffer and, when it holds too little, go through
 * FillReceiveBuffer, which waits, takes in one chunk and turns a lost connection into flags and
 * exceptions. Writes reach the transport through SendNow, at once or after a batch has collected
 * them. Both directions share the opened and peer-closed flags; closing leaves received bytes in
 * place, so a last reply can still be read after the peer has gone.
 */
#include "smtp/connection/VqIOHandler.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <exception>

#include "platform/AsciiText.h"
#include "platform/ScopeGuard.h"
#include "platform/Utf8.h"
#include "smtp/connection/VqSocketError.h"

namespace {

// Milliseconds as seconds with a decimal comma: 4500 gives "4,5".
std::string GermanSeconds(int64_t milliseconds) {
  std::string text = std::to_string(milliseconds / 1000);
  // Adding 1000 keeps the leading zeros: 4050 leaves 50, 1050 becomes "050", and without its last
  // zero the result is "4,05".
  std::string fraction = std::to_string(1000 + milliseconds % 1000).substr(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  return fraction.empty() ? text : text + "," + fraction;
}

}  // namespace

std::string VqTextToBytes(std::string_view text) { return Utf8To7Bit(text); }

std::string VqBytesToText(std::string_view bytes) {
  std::string text(bytes);
  for (char& c : text)
    if (static_cast<unsigned char>(c) > 127) c = '?';
  return text;
}

TVqIOHandler::TVqIOHandler() {
  receiveBuffer_.OnExtract = [this](int64_t count) { AddWork(wmRead, count); };
}

void TVqIOHandler::Open() {
  opened_ = false;
  peerClosed_ = false;
  AbortWriteBatch();
  receiveBuffer_.Clear();
  opened_ = true;
}

void TVqIOHandler::Close() {
  opened_ = false;
  AbortWriteBatch();
}

bool TVqIOHandler::CheckPeerClosed(bool raiseException, bool ignoreBuffer) {
  bool closed = peerClosed_ || !SocketAllocated();
  if (peerClosed_ && SocketAllocated()) CloseAfterPeerClosed();
  // Unread bytes hold the exception back so that they can still be consumed. SendNow and
  // ReceiveLine pass ignoreBuffer, since for them buffered bytes change nothing: they cannot be
  // sent, or have just been searched in vain for a line end.
  if (closed && raiseException && (ignoreBuffer || receiveBuffer_.Empty()))
    throw EVqConnClosedGracefully("Connection Closed Gracefully.");
  return closed;
}

void TVqIOHandler::CloseAfterPeerClosed() {
  Close();
  DoStatus(hsDisconnected);
}

bool TVqIOHandler::IsConnected() {
  auto live = [this] { return SocketAllocated() && opened_ && !peerClosed_; };
  if (live()) {
    try {
      FillReceiveBuffer(false, 0, false);
    } catch (const std::exception&) {
      // A probe that fails to read (TLS ended without close_notify, a reset) finds the
      // connection gone; the question is answered, not turned into an error.
      peerClosed_ = true;
      CheckPeerClosed(false, false);
    }
  }
  return !receiveBuffer_.Empty() || live();
}

int TVqIOHandler::FillReceiveBuffer(bool raiseExceptionIfDisconnected, int timeout, bool raiseExceptionOnTimeout) {
  // -1 stands for ReadTimeout, anything lower waits without limit whatever ReadTimeout says, and 0
  // stays a mere poll, as IsConnected needs.
  if (timeout == -1)
    timeout = ReadTimeout > 0 ? ReadTimeout : -1;
  else if (timeout < -1)
    timeout = -1;

  CheckPeerClosed(raiseExceptionIfDisconnected, false);
  if (!SocketAllocated()) {
    if (raiseExceptionIfDisconnected) throw EVqNotConnected("Not Connected");
    return 0;
  }
  auto timedOut = [&] {
    if (raiseExceptionOnTimeout) throw EVqReadTimeout("Read timed out.");
    return -1;
  };
  const size_t chunkSize = static_cast<size_t>(std::max(RecvBufferSize, 1));
  if (receiveChunkSize_ != chunkSize) {  // made once, not for every reply
    receiveChunk_ = std::make_unique_for_overwrite<char[]>(chunkSize);
    receiveChunkSize_ = chunkSize;
  }
  for (;;) {
    // Within a deadline the wait is cut to what is left of it.
    int wait = timeout;
    bool cut = false;
    if (deadline_) {
      // Rounded up, so the wait does not end before the deadline. With a time-out of 10000 ms and
      // 2500 ms left, the wait is 2500 and its expiry counts as too slow, not as a plain time-out.
      // A deadline already past must become 0, since -1 would wait without limit.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline_ - Clock::now()).count();
      left = std::max<long long>(left, 0);
      if (timeout < 0 || left < timeout) {
        wait = static_cast<int>(std::min<long long>(left, INT_MAX));
        cut = true;
      }
    }
    if (!Readable(wait)) {
      if (cut) RaiseTooSlow("seine Antwort");
      return timedOut();
    }
    int count = RawReceive(receiveChunk_.get(), static_cast<int>(chunkSize));
    if (count > 0) receiveBuffer_.Append(std::string_view(receiveChunk_.get(), static_cast<size_t>(count)));
    if (raiseExceptionIfDisconnected) {
      if (!opened_) throw EVqNotConnected("Not Connected");
      if (!SocketAllocated()) throw EVqClosedSocket("Disconnected.");
    }
    if (count < 0) {
      int error = CheckForError(count);
      if (error == VqWSAETimedOut) {
        if (deadline_ && Clock::now() >= *deadline_) RaiseTooSlow("seine Antwort");
        return timedOut();
      }
      peerClosed_ = true;
      Close();
      // With unread bytes the error is withheld and the loss reported as 0, like an orderly close,
      // so the reader gets what came before it.
      if (raiseExceptionIfDisconnected && receiveBuffer_.Empty()) RaiseError(error);
      count = 0;
    }
    if (count == 0) peerClosed_ = true;
    CheckPeerClosed(raiseExceptionIfDisconnected, false);
    if (count != 0 || !SocketAllocated()) return count;
  }
}

void TVqIOHandler::RaiseTooSlow(const std::string& what) const {
  throw EVqReplyTooSlow("Der Server antwortet zu langsam: " + what + " war nach " +
                        GermanSeconds(int64_t{kReplyDeadlineFactor} * ReadTimeout) + " Sekunden (dem " +
                        std::to_string(kReplyDeadlineFactor) +
                        "-fachen der Lese-Zeitgrenze ReadTimeOut) nicht vollständig. Bitte den Server prüfen "
                        "oder ReadTimeOut erhöhen.");
}

TVqReplyDeadline::TVqReplyDeadline(TVqIOHandler& handler) : handler_(handler), outer_(handler.Deadline()) {
  if (handler.ReadTimeout <= 0) return;
  const auto mine = TVqIOHandler::Clock::now() +
                    std::chrono::milliseconds(int64_t{TVqIOHandler::kReplyDeadlineFactor} * handler.ReadTimeout);
  // The sooner moment wins: inside an outer deadline 2 s away, a ReadTimeout of 1000 asks for 3 s
  // and changes nothing.
  handler.SetDeadline(outer_ && *outer_ < mine ? *outer_ : mine);
}

// Puts back what the constructor found, so nested deadlines must end in reverse order and the
// handler must outlive them.
TVqReplyDeadline::~TVqReplyDeadline() { handler_.SetDeadline(outer_); }

std::string TVqIOHandler::ReceiveLine(std::string_view terminator, int timeout, int maxLength) {
  if (terminator.empty()) terminator = "\n";
  if (maxLength == -1) maxLength = MaxLineLength;
  lineTimedOut_ = false;
  const auto start = std::chrono::steady_clock::now();
  int32_t searchFrom = 0;
  for (;;) {
    int32_t index = receiveBuffer_.IndexOf(terminator, searchFrom);
    int32_t length = index >= 0 ? index : receiveBuffer_.Size();
    if (maxLength > 0 && length > maxLength) {
      if (MaxLineAction == maException) throw EVqReadLnMaxLineLengthExceeded("Max line length exceeded.");
      // maSplit leaves the rest for the next call: with a limit of 16384, a line of 20000 bytes
      // comes as 16384 and then 3616.
      return VqBytesToText(receiveBuffer_.Extract(maxLength));
    }
    if (index >= 0) {
      std::string bytes = receiveBuffer_.Extract(index + static_cast<int32_t>(terminator.size()));
      bytes.resize(static_cast<size_t>(index));
      if (terminator == "\n" && !bytes.empty() && bytes.back() == '\r') bytes.pop_back();
      return VqBytesToText(bytes);
    }
    // Resume the search where it stopped, keeping room for a terminator split across reads.
    searchFrom = std::max<int32_t>(0, receiveBuffer_.Size() - static_cast<int32_t>(terminator.size()) + 1);
    CheckPeerClosed(true, true);
    int filled = FillReceiveBuffer(true, timeout, false);
    auto elapsed = std::chrono::steady_clock::now() - start;
    // Each fill may wait the full time-out, so the total is checked too, or a trickle of bytes
    // could stretch the line. What has arrived stays buffered for a later call.
    if (filled == -1 || (timeout >= 0 && elapsed >= std::chrono::milliseconds(timeout))) {
      lineTimedOut_ = true;
      return {};
    }
  }
}

std::string TVqIOHandler::ReceiveNonEmptyLine() {
  for (int attempt = 0; attempt < kMaxLineAttempts; ++attempt) {
    std::string line(TrimView(ReceiveLine()));
    if (!line.empty()) return line;
    // An empty result means a blank line or a time-out; the flag tells them apart.
    if (lineTimedOut_) throw EVqReadTimeout("Read timed out.");
  }
  throw EVqReadLnWaitMaxAttemptsExceeded("Max line read attempts exceeded.");
}

// If the peer closes with too few bytes buffered, the next fill finds no socket and raises "Not
// Connected", which ends the loop.
std::string TVqIOHandler::ReadBytes(int32_t count) {
  while (receiveBuffer_.Size() < count) FillReceiveBuffer(true, -1, true);
  return receiveBuffer_.Extract(count);
}

void TVqIOHandler::Write(std::string_view bytes) {
  if (!batching_) return SendNow(bytes);
  if (writeThreshold_ <= 0) {
    writeBuffer_.append(bytes);
    return;
  }
  // The collected bytes stay below one portion. Whole portions of large writes leave
  // straight from the caller's bytes: no copy through the buffer.
  const size_t portion = static_cast<size_t>(writeThreshold_);
  if (!writeBuffer_.empty()) {
    // The buffer is below one portion here, so the subtraction cannot wrap. With a portion of 10
    // and 7 bytes held, writing 25 takes 3 to fill and send the first, sends 20 directly and keeps
    // 2.
    const std::string_view head = bytes.substr(0, portion - writeBuffer_.size());
    writeBuffer_.append(head);
    bytes.remove_prefix(head.size());
    if (writeBuffer_.size() < portion) return;
    SendNow(writeBuffer_);
    writeBuffer_.clear();
  }
  for (; bytes.size() >= portion; bytes.remove_prefix(portion)) SendNow(bytes.substr(0, portion));
  writeBuffer_.assign(bytes);
}

void TVqIOHandler::WriteLine(std::string_view text) {
  std::string bytes = VqTextToBytes(text);
  if (batching_) {  // collected anyway: the line and its end need not be joined first
    Write(bytes);
    Write("\r\n");
    return;
  }
  bytes += "\r\n";
  Write(bytes);
}

// A line of just "." ends the message in SMTP, so a text line "." goes out as ".."; the closing
// dot itself must use WriteLine.
void TVqIOHandler::WriteDataLine(std::string_view text) {
  if (!text.empty() && text.front() == '.') {
    std::string escaped = ".";
    escaped += text;
    return WriteLine(escaped);
  }
  WriteLine(text);
}

void TVqIOHandler::WriteDataLines(const std::vector<std::string>& lines, bool terminate) {
  for (const std::string& line : lines) WriteDataLine(line);
  if (terminate) WriteLine(".");
}

void TVqIOHandler::WriteLines(const std::vector<std::string>& lines) {
  const bool ownBatch = !batching_;
  if (ownBatch) BeginWriteBatch();
  {
    // Otherwise an exception would leave batching on, and later writes would be collected without
    // being sent.
    TScopeFailureGuard abortOnFailure([this, ownBatch] {
      if (ownBatch) AbortWriteBatch();
    });
    for (const std::string& line : lines) WriteLine(line);
  }
  if (ownBatch) EndWriteBatch();
}

void TVqIOHandler::BeginWriteBatch(int32_t threshold) {
  writeBuffer_.clear();
  batching_ = true;
  writeThreshold_ = threshold;
}

void TVqIOHandler::EndWriteBatch() {
  if (!batching_) return;
  // The batch is over before the send, so a send that throws leaves the handler in direct mode.
  std::string bytes = std::move(writeBuffer_);
  AbortWriteBatch();
  SendNow(bytes);
}

void TVqIOHandler::AbortWriteBatch() {
  writeBuffer_.clear();
  batching_ = false;
  writeThreshold_ = -1;
}

void TVqIOHandler::SendNow(std::string_view bytes) {
  CheckPeerClosed(true, true);
  while (!bytes.empty()) {
    int count = RawSend(bytes.data(), static_cast<int>(std::min<size_t>(bytes.size(), INT_MAX)));
    if (count < 0) {
      int error = CheckForError(count);
      if (error == VqWSAEConnAborted || error == VqWSAEConnReset || error == VqWSAEShutdown) {
        peerClosed_ = true;
        Close();
      }
      RaiseError(error);
    }
    if (count == 0) {
      peerClosed_ = true;
      CheckPeerClosed(true, false);
      // Reached when unread bytes kept the check above from raising; without it the loop would try
      // to send again.
      throw EVqConnClosedGracefully("Connection Closed Gracefully.");
    }
    AddWork(wmWrite, count);
    bytes.remove_prefix(static_cast<size_t>(count));
  }
}
