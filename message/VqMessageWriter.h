#pragma once
// The message writer: a message as header lines, then the body with its MIME parts,
// boundaries and transfer encodings, into an output. The SMTP client gives it its
// connection; a file copy gives it a stream.
#include <cstdint>

#include "message/MessageOutput.h"
#include "message/VqMessage.h"

class TVqMessageWriter {
 public:
  // Encoded attachment data is handed to the output in portions of at least this size, and
  // the SMTP client sends the body in portions of this size: four full TLS records each,
  // one send and one progress step, and few enough hand-overs between the two threads.
  static constexpr int32_t kPortionBytes = 64 * 1024;

  explicit TVqMessageWriter(TVqMessageOutput& output) : output_(output) {}

  // The whole message (or its header alone) inside one work phase; the final "." is the caller's.
  void WriteMessage(TVqMessage& message, bool headersOnly = false);

 private:
  void WriteHeader(TVqMessage& message);
  void WriteBody(TVqMessage& message);
  void WriteMIMEBody(TVqMessage& message);
  void WritePlainBody(TVqMessage& message);
  void WritePart(TVqMessage& message, size_t index, std::string& boundary);
  void WriteTextPart(TVqMessage& message, TVqText& part);
  void WriteAttachmentPart(const TVqMessage& message, TVqAttachment& part);
  // The Content-Type and Content-Disposition lines (with name and filename when named),
  // the Content-ID, Content-Description and extra lines, and the empty line.
  void WritePartHeader(const TVqMessage& message, TVqMessagePart& part, bool withTransfer);

  TVqMessageOutput& output_;
};
