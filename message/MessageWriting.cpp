// The message's own writing routines; they run the message writer over a stream, so they live
// beside it rather than in VqMessage.cpp (the writer already depends on the message).
#include "message/MessageOutput.h"
#include "message/VqMessage.h"
#include "message/VqMessageWriter.h"
#include "platform/ScopeGuard.h"
#include "platform/Utf8.h"

namespace {

// The bytes the SMTP client would send, into a stream: the file copy is the mail as it
// goes on the wire.
class TStreamOutput final : public TVqMessageOutput {
 public:
  explicit TStreamOutput(TVqStream& stream) : stream_(stream) {}

  void WriteLine(std::string_view text) override {
    stream_.Write(Utf8To7Bit(text));
    stream_.Write("\r\n");
  }
  void WriteLines(const std::vector<std::string>& lines) override {
    for (const std::string& line : lines) WriteLine(line);
  }
  void WriteDataLines(const std::vector<std::string>& lines) override {
    for (const std::string& line : lines) WriteLine(!line.empty() && line.front() == '.' ? "." + line : line);
  }
  void WriteBytes(std::string_view bytes) override { stream_.Write(bytes); }
  void StartWork() override {}
  void FinishWork() override {}
  void Status(const std::string&) override {}

 private:
  TVqStream& stream_;
};

}  // namespace

void TVqMessage::WriteToStream(TVqStream& stream, bool headersOnly) {
  TStreamOutput output(stream);
  TVqMessageWriter(output).WriteMessage(*this, headersOnly);
  if (!headersOnly) output.WriteLine(".");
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
