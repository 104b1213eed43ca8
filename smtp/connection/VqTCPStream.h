#pragma once
// A stream over a connection: writes go to the I/O handler in batches of a threshold,
// reads take exactly the asked number of bytes from it. It cannot seek.
#include <cstdint>

#include "platform/VqStream.h"
#include "smtp/connection/VqIOHandler.h"

class TVqTCPStream final : public TVqStream {
 public:
  explicit TVqTCPStream(TVqIOHandler& handler, int32_t writeThreshold = 0);
  // Sends what the batch it opened still holds; an error here is lost, so call Close().
  // When leaving through an exception the partial batch is dropped instead.
  ~TVqTCPStream() override;
  TVqTCPStream(const TVqTCPStream&) = delete;
  TVqTCPStream& operator=(const TVqTCPStream&) = delete;

  size_t Read(void* buffer, size_t count) override;
  void Write(const void* buffer, size_t count) override;
  using TVqStream::Write;
  // Bytes read and written so far.
  int64_t Position() const override { return transferred_; }
  void SetPosition(int64_t position) override;
  int64_t Size() const override { return transferred_; }
  // Ends the batch this stream opened, sending what it holds.
  void Close();

 private:
  TVqIOHandler& handler_;
  int32_t writeThreshold_;
  bool written_ = false;
  bool ownBatch_ = false;
  int uncaughtAtStart_;
  int64_t transferred_ = 0;
};
