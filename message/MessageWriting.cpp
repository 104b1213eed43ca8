// The message's own writing routines; they run the message writer over a stream, so they live
// beside it rather than in VqMessage.cpp (the writer already depends on the message).
#include "message/VqMessage.h"
#include "message/VqMessageClient.h"
#include "platform/ScopeGuard.h"
#include "smtp/connection/VqIOHandlerStream.h"

void TVqMessage::WriteToStream(TVqStream& stream, bool headersOnly) {
  TVqMessageClient writer;
  writer.SetIOHandler(std::make_unique<TVqIOHandlerStream>(&stream));
  writer.IOHandler()->Open();
  writer.WriteMessage(*this, headersOnly);
  if (!headersOnly) writer.IOHandler()->WriteLine(".");
}

void TVqMessage::WriteToFile(const std::string& path, bool headersOnly) {
  TVqFileStream file(path, TVqFileStream::Mode::Create);
  WriteAsFile(file, headersOnly);
  file.Close();
}

void TVqMessage::WriteAsFile(TVqStream& stream, bool headersOnly) {
  writingFile_ = true;
  TScopeGuard reset([this] { writingFile_ = false; });
  WriteToStream(stream, headersOnly);
}
