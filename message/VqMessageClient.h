#pragma once
// The message writer: a message as header lines, then the body with its MIME parts,
// boundaries and transfer encodings, through the attached I/O handler's line output.
// The SMTP client derives from it; a file copy is written by a private one over a stream.
#include <cstdint>

#include "message/VqMessage.h"
#include "smtp/connection/VqExplicitTLSClient.h"

class TVqMessageClient : public TVqExplicitTLSClient {
 public:
  // The whole message (or its header alone) inside one write work phase; the final
  // "." is the caller's.
  void WriteMessage(TVqMessage& message, bool headersOnly = false);

 protected:
  // Attachment data leaves in batches of this size, one progress step each; other bulk
  // writes use it too, so that their progress steps match.
  static constexpr int32_t kAttachmentBatchBytes = 8192;

  void WriteHeader(TVqMessage& message);
  void WriteBody(TVqMessage& message);

 private:
  TVqIOHandler& Output() const;
  void WriteMIMEBody(TVqMessage& message);
  void WritePlainBody(TVqMessage& message);
  void WritePart(TVqMessage& message, size_t index, std::string& boundary);
  void WriteTextPart(const TVqMessage& message, TVqText& part);
  void WriteAttachmentPart(const TVqMessage& message, TVqAttachment& part);
  // The Content-Type and Content-Disposition lines (with name and filename when named),
  // the Content-ID, Content-Description and extra lines, and the empty line.
  void WritePartHeader(const TVqMessage& message, TVqMessagePart& part, bool withTransfer);
};
