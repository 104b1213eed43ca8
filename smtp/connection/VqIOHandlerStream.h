#pragma once
// An I/O handler over a platform stream: what is written goes to the stream, what is
// read comes from it. Lets the message writer produce a file with the same code that
// sends it over the wire.
#include "platform/VqStream.h"
#include "smtp/connection/VqIOHandler.h"

class TVqIOHandlerStream : public TVqIOHandler {
 public:
  // Neither stream is owned; either may be null (reading or writing then fails).
  explicit TVqIOHandlerStream(TVqStream* sendStream, TVqStream* receiveStream = nullptr);

  bool SocketAllocated() const override { return Opened(); }
  bool Readable(int timeoutMs) override;
  int RawReceive(char* buffer, int size) override;
  int RawSend(const char* data, int size) override;
  int CheckForError(int result) override;
  [[noreturn]] void RaiseError(int error) override;

 private:
  TVqStream* sendStream_;
  TVqStream* receiveStream_;
};
