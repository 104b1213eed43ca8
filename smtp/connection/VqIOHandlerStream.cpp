#include "smtp/connection/VqIOHandlerStream.h"

TVqIOHandlerStream::TVqIOHandlerStream(TVqStream* sendStream, TVqStream* receiveStream)
    : sendStream_(sendStream), receiveStream_(receiveStream) {}

// A stream never makes the reader wait.
bool TVqIOHandlerStream::Readable(int) { return true; }

int TVqIOHandlerStream::RawReceive(char* buffer, int size) {
  if (!receiveStream_) throw EVqNotConnected("Not Connected");
  return static_cast<int>(receiveStream_->Read(buffer, static_cast<size_t>(size)));
}

int TVqIOHandlerStream::RawSend(const char* data, int size) {
  if (!sendStream_) throw EVqNotConnected("Not Connected");
  sendStream_->Write(data, static_cast<size_t>(size));  // throws EFileError itself
  return size;
}

// Streams report failures by exceptions, so no negative result ever reaches here.
int TVqIOHandlerStream::CheckForError(int) { throw EVqNotConnected("Not Connected"); }

void TVqIOHandlerStream::RaiseError(int) { throw EVqNotConnected("Not Connected"); }
