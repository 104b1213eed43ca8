#pragma once
// One Internet mail message in memory: header fields, address lists and MIME parts.
// The writer (TVqMessageWriter) turns it into bytes, into a file or onto a connection.
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "coders/HeaderEncodingChoice.h"
#include "message/EncodedTextCache.h"
#include "message/VqEMailAddress.h"
#include "message/VqHeaderList.h"
#include "message/VqMIMEBoundary.h"
#include "message/VqMessageParts.h"
#include "platform/VqStream.h"

enum TVqMessagePriority { mpHighest, mpHigh, mpNormal, mpLow, mpLowest };
enum TVqMessageEncoding { meDefault, meMIME, mePlainText };

class TVqMessage {
 public:
  TVqMessage() = default;
  TVqMessage(const TVqMessage&) = delete;
  TVqMessage& operator=(const TVqMessage&) = delete;

  // Raw lines that open every generated header (added with AddHeaderLine).
  TVqHeaderList CustomHeaders;
  // Lines appended at the end of every generated header.
  TVqHeaderList ExtraHeaders;
  // The result of the last BuildHeader.
  TVqHeaderList LastGeneratedHeaders;

  TVqEMailAddressList FromList;
  TVqEMailAddressList Recipients;
  TVqEMailAddressList CCList;
  TVqEMailAddressList BccList;
  TVqEMailAddressList ReplyTo;
  TVqEMailAddressItem Sender;
  TVqEMailAddressItem ReceiptRecipient;
  // The first author; created when the list is empty.
  TVqEMailAddressItem& From();

  std::string Subject;
  std::string Organization;
  std::string References;
  // Kept in angle brackets; InReplyTo survives Reset.
  const std::string& MessageId() const { return messageId_; }
  void SetMessageId(std::string_view value);
  const std::string& InReplyTo() const { return inReplyTo_; }
  void SetInReplyTo(std::string_view value);

  // 0: the time of writing.
  std::time_t Date = 0;
  bool UseNowForDate() const { return Date == 0; }
  void SetUseNowForDate(bool value) { Date = value ? 0 : std::time(nullptr); }
  TVqMessagePriority Priority = mpNormal;

  // A "charset" parameter goes to CharSet; a text type without one gets "us-ascii".
  const std::string& ContentType() const { return contentType_; }
  void SetContentType(std::string_view value);
  std::string CharSet;
  std::string ContentTransferEncoding;
  std::string ContentDisposition;  // never written

  TVqMessageEncoding Encoding() const { return encoding_; }
  // meMIME sets AttachmentEncoding to "MIME", the others to "UUE".
  void SetEncoding(TVqMessageEncoding value);
  const std::string& AttachmentEncoding() const { return Parts.AttachmentEncoding; }

  std::vector<std::string> Body;
  TVqMessageParts Parts;
  std::vector<std::string> NewsGroups;
  // Lets a non-blank body become a text part of a MIME message.
  bool ConvertPreamble = true;
  // Writes CustomHeaders and Body unchanged.
  bool NoEncode = false;

  // Set by BuildHeader: a MIME message of exactly one part and a blank body.
  bool SinglePartMime() const { return singlePartMime_; }
  // True only while WriteToFile or WriteAsFile runs: the file copy carries Bcc and In-Reply-To.
  bool WritingFile() const { return writingFile_; }
  TVqMIMEBoundary BoundaryStack;
  // The writer's encoded text bodies; Reset keeps them for the next mail of a run, since they
  // are found by the text itself and so never stand for another text.
  TEncodedTextCache EncodedTexts;
  // Letter and charset of encoded header words, chosen anew for each writing.
  THeaderEncoding HeaderEncoding{'Q', "ISO-8859-1"};
  void ChooseHeaderEncoding();

  void Reset();
  void ResetHeader();
  void ResetBody();
  // Appends the line to CustomHeaders as it is.
  void AddHeaderLine(std::string line) { CustomHeaders.Add(std::move(line)); }

  // Fills LastGeneratedHeaders; decides the encoding and content type where not set.
  void BuildHeader();
  // Creates (or overwrites) the file and writes the message with a final "." line.
  void WriteToFile(const std::string& path, bool headersOnly = false);
  // Writes onto the stream what WriteToFile would write into the file.
  void WriteAsFile(TVqStream& stream, bool headersOnly = false);
  // The size in bytes of what WriteToFile would write, with the attachments measured by
  // their sizes rather than read and encoded. A failure (an attachment that cannot be
  // opened) leaves the size of what comes before it; it shows again when the message is sent.
  int64_t FileSize();
  // Writes the message onto the stream (which stays open), then "." unless headers only.
  void WriteToStream(TVqStream& stream, bool headersOnly = false);

 private:
  void SetContentLines();

  std::string messageId_;
  std::string inReplyTo_;
  std::string contentType_;
  TVqMessageEncoding encoding_ = meMIME;
  bool singlePartMime_ = false;
  bool writingFile_ = false;
};

// Whether the lines hold nothing but spaces, tabs and line ends.
bool IsBlankBody(const std::vector<std::string>& lines);
