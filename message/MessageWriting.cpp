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
// measureOnly: encoded attachment data is counted by its length rather than produced.
class TStreamOutput final : public TVqMessageOutput {
 public:
  explicit TStreamOutput(TVqStream& stream, bool measureOnly = false) : stream_(stream), measureOnly_(measureOnly) {}

  void WriteLine(std::string_view text) override {
    stream_.Write(Utf8To7Bit(text));
    stream_.Write("\r\n");
  }
  void WriteLines(const std::vector<std::string>& lines) override {
    for (const std::string& line : lines) WriteLine(line);
  }
  void WriteBytes(std::string_view bytes) override { stream_.Write(bytes); }
  bool CountInsteadOfWriting(uint64_t length) override {
    if (measureOnly_) counted_ += length;
    return measureOnly_;
  }
  uint64_t Counted() const { return counted_; }
  void StartWork() override {}
  void FinishWork() override {}
  void Status(const std::string&) override {}

 private:
  TVqStream& stream_;
  const bool measureOnly_;
  uint64_t counted_ = 0;
};

// Takes the bytes of a message written only to learn its size.
class TByteCounter final : public TVqStream {
 public:
  size_t Read(void*, size_t) override { return 0; }
  void Write(const void*, size_t count) override { size_ += static_cast<int64_t>(count); }
  int64_t Position() const override { return size_; }
  void SetPosition(int64_t) override { throw EVqException("A byte counter cannot seek."); }
  int64_t Size() const override { return size_; }

 private:
  int64_t size_ = 0;
};

void WriteWithEnd(TVqMessage& message, TStreamOutput& output, bool headersOnly) {
  TVqMessageWriter(output).WriteMessage(message, headersOnly);
  if (!headersOnly) output.WriteLine(".");
}

}  // namespace

void TVqMessage::WriteToStream(TVqStream& stream, bool headersOnly) {
  TStreamOutput output(stream);
  WriteWithEnd(*this, output, headersOnly);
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

int64_t TVqMessage::FileSize() {
  writingFile_ = true;
  TScopeGuard reset([this] { writingFile_ = false; });
  TByteCounter counter;
  TStreamOutput output(counter, true);
  try {
    WriteWithEnd(*this, output, false);
  } catch (const std::exception&) {
    // what was counted up to the failure stands
  }
  return counter.Size() + static_cast<int64_t>(output.Counted());
}
