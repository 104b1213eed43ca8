#pragma once
// A connection: the attached I/O handler, command/reply exchange and closing with events.
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "smtp/connection/VqComponent.h"
#include "smtp/connection/VqIOHandler.h"
#include "smtp/connection/VqReplySMTP.h"

// A command line would carry a line break onto the wire.
VQ_DECLARE_EXCEPTION(EVqCommandLineBreak, EVqException);

using TVqNotifyEvent = std::function<void(TVqComponent* sender)>;

class TVqTCPConnection : public TVqComponent {
 public:
  ~TVqTCPConnection() override;

  TVqIOHandler* IOHandler() const { return ioHandler_.get(); }
  // Takes ownership; the connection becomes the handler's work sink. Null detaches.
  virtual void SetIOHandler(std::unique_ptr<TVqIOHandler> handler);

  TVqReplySMTP& LastReply() { return lastReply_; }
  const TVqReplySMTP& LastReply() const { return lastReply_; }

  // Writes the line and CR LF, reads the reply and checks its code against accepted
  // (empty: any code). Returns the reply's code number.
  int ExecCommand(std::string_view line, const std::vector<int>& accepted);
  // One accepted code; a negative code accepts any reply.
  int ExecCommand(std::string_view line, int accepted = -1);
  int ReadReply(const std::vector<int>& accepted);
  int ReadReply(int accepted = -1);

  bool Connected();
  // An open handler that is still connected. Unlike Connected(), bytes left over from a
  // closed connection do not count: they must not keep a new connection from opening.
  bool ConnectionOpen() { return ioHandler_ && ioHandler_->Opened() && Connected(); }
  // With notifyPeer, says goodbye first (DisconnectNotifyPeer, never raising); then, if the handler is
  // open, closes it between hsDisconnecting, OnDisconnected and hsDisconnected.
  virtual void Disconnect(bool notifyPeer = true);

  TVqNotifyEvent OnDisconnected;

 protected:
  // The protocol's goodbye (QUIT); its failures are ignored.
  virtual void DisconnectNotifyPeer() {}

 private:
  std::unique_ptr<TVqIOHandler> ioHandler_;
  TVqReplySMTP lastReply_;
};
