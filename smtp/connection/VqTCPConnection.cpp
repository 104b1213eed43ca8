/*
 * Exchanges commands and replies over the I/O handler it owns and closes that handler with events.
 * A command is written as one line, then reply lines are gathered up to the end marker, stored as
 * the last reply and checked against the accepted codes.
 */
#include "smtp/connection/VqTCPConnection.h"

#include <algorithm>

namespace {

std::vector<int> AcceptedCodes(int accepted) {
  if (accepted < 0) return {};
  return {accepted};
}

}  // namespace

TVqTCPConnection::~TVqTCPConnection() {
  if (ioHandler_) ioHandler_->SetWorkSink(nullptr);
}

void TVqTCPConnection::SetIOHandler(std::unique_ptr<TVqIOHandler> handler) {
  // The old handler loses its pointer to this connection before the assignment destroys it.
  if (ioHandler_) ioHandler_->SetWorkSink(nullptr);
  ioHandler_ = std::move(handler);
  if (ioHandler_) ioHandler_->SetWorkSink(this);
}

int TVqTCPConnection::ExecCommand(std::string_view line, const std::vector<int>& accepted) {
  if (!ioHandler_) throw EVqNotConnected("Not Connected");
  // A line such as "NOOP\r\nQUIT" would reach the server as two commands, and each later reply
  // would be matched to the wrong one.
  if (line.find_first_of("\r\n") != std::string_view::npos)
    throw EVqCommandLineBreak("The command contains a line break and is not sent.");
  ioHandler_->WriteLine(line);
  return ReadReply(accepted);
}

int TVqTCPConnection::ExecCommand(std::string_view line, int accepted) {
  return ExecCommand(line, AcceptedCodes(accepted));
}

int TVqTCPConnection::ReadReply(const std::vector<int>& accepted) {
  if (!ioHandler_) throw EVqNotConnected("Not Connected");
  // Lives until the function returns, so it spans all lines of a multi-line reply.
  TVqReplyDeadline deadline(*ioHandler_);
  std::vector<std::string> lines;
  do {
    if (static_cast<int>(lines.size()) == TVqIOHandler::kMaxLineAttempts)
      throw EVqReadLnWaitMaxAttemptsExceeded("Max line read attempts exceeded.");
    lines.push_back(ioHandler_->ReceiveNonEmptyLine());
  } while (!lastReply_.IsEndMarker(lines.back()));
  // Stored before the code is checked, so a refused reply can still be read through LastReply().
  lastReply_.SetFromLines(lines);
  int code = lastReply_.CodeNumber();
  if (!accepted.empty() && std::find(accepted.begin(), accepted.end(), code) == accepted.end())
    lastReply_.RaiseAsError();
  return code;
}

int TVqTCPConnection::ReadReply(int accepted) { return ReadReply(AcceptedCodes(accepted)); }

bool TVqTCPConnection::Connected() { return ioHandler_ && ioHandler_->IsConnected(); }

void TVqTCPConnection::Disconnect(bool notifyPeer) {
  // The goodbye is a courtesy: a peer that is gone or answers badly does not stop the close.
  if (notifyPeer) {
    try {
      if (Connected()) DisconnectNotifyPeer();
    } catch (const std::exception&) {
    }
  }
  // Asks for an open handler, not a live connection, so one whose peer has gone is still closed.
  if (!ioHandler_ || !ioHandler_->Opened()) return;
  DoStatus(hsDisconnecting);
  ioHandler_->Close();
  if (OnDisconnected) OnDisconnected(this);
  DoStatus(hsDisconnected);
}
