/*
 * Passes stream reads and writes to an I/O handler and counts the bytes of both. The first write
 * opens a batch unless one is already running, and the stream later ends or drops only a batch of
 * its own.
 */
#include "smtp/connection/VqTCPStream.h"

#include <cstring>
#include <exception>
#include <string_view>

TVqTCPStream::TVqTCPStream(TVqIOHandler& handler, int32_t writeThreshold)
    : handler_(handler), writeThreshold_(writeThreshold), uncaughtAtStart_(std::uncaught_exceptions()) {}

TVqTCPStream::~TVqTCPStream() {
  if (!ownBatch_) return;
  // Compared with the count at construction, so a stream created while another exception unwinds
  // still sends its batch.
  if (std::uncaught_exceptions() > uncaughtAtStart_) {
    handler_.AbortWriteBatch();
    return;
  }
  try {
    handler_.EndWriteBatch();
  } catch (...) {
    // A destructor must not throw; the failure shows at the next use of the connection.
  }
}

size_t TVqTCPStream::Read(void* buffer, size_t count) {
  std::string bytes = handler_.ReadBytes(static_cast<int32_t>(count));
  std::memcpy(buffer, bytes.data(), bytes.size());
  transferred_ += static_cast<int64_t>(bytes.size());
  return bytes.size();
}

void TVqTCPStream::Write(const void* buffer, size_t count) {
  if (!written_) {
    written_ = true;
    ownBatch_ = !handler_.WriteBatching();
    if (ownBatch_) handler_.BeginWriteBatch(writeThreshold_);
  }
  handler_.Write(std::string_view(static_cast<const char*>(buffer), count));
  transferred_ += static_cast<int64_t>(count);
}

void TVqTCPStream::SetPosition(int64_t) { throw EVqException("Seeking is not supported on a connection."); }

void TVqTCPStream::Close() {
  if (!ownBatch_) return;
  // Cleared first: if ending the batch raises, the destructor does not end it again.
  ownBatch_ = false;
  handler_.EndWriteBatch();
}
