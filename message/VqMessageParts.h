#pragma once
// The MIME parts of a message: text parts and file attachments, in order.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "message/VqHeaderList.h"
#include "platform/VqStream.h"

enum class TVqMessagePartKind { Text, Attachment };

class TVqMessagePart {
 public:
  virtual ~TVqMessagePart() = default;
  TVqMessagePart(const TVqMessagePart&) = delete;
  TVqMessagePart& operator=(const TVqMessagePart&) = delete;

  virtual TVqMessagePartKind Kind() const = 0;

  // Holds the Content-* values below; an empty value removes its line.
  TVqHeaderList PartHeaders;
  // Further lines, written after the standard ones.
  TVqHeaderList ExtraHeaders;
  std::string CharSet;
  std::string FileName;  // no directory
  std::string Name;      // the content type's "name" parameter
  // Index of the multipart part holding this one; -1 for the top level.
  int32_t ParentPart = -1;

  // Stored without its "charset" and "name" parameters, which go to CharSet and Name.
  std::string ContentType() const { return PartHeaders.GetHeaderValue("Content-Type"); }
  void SetContentType(std::string_view value);
  std::string ContentTransfer() const { return PartHeaders.GetHeaderValue("Content-Transfer-Encoding"); }
  void SetContentTransfer(std::string_view value) { PartHeaders.SetHeaderValue("Content-Transfer-Encoding", value); }
  // Stored without its "filename" parameter, which goes (decoded) to FileName.
  std::string ContentDisposition() const { return PartHeaders.GetHeaderValue("Content-Disposition"); }
  void SetContentDisposition(std::string_view value);
  std::string ContentID() const { return PartHeaders.GetHeaderValue("Content-ID"); }
  void SetContentID(std::string_view value) { PartHeaders.SetHeaderValue("Content-ID", value); }
  std::string ContentDescription() const { return PartHeaders.GetHeaderValue("Content-Description"); }
  void SetContentDescription(std::string_view value) { PartHeaders.SetHeaderValue("Content-Description", value); }
  std::string ContentLocation() const { return PartHeaders.GetHeaderValue("Content-Location"); }
  void SetContentLocation(std::string_view value) { PartHeaders.SetHeaderValue("Content-Location", value); }

 protected:
  TVqMessagePart() = default;
};

class TVqText final : public TVqMessagePart {
 public:
  explicit TVqText(std::vector<std::string> body = {}) : Body(std::move(body)) {}
  TVqMessagePartKind Kind() const override { return TVqMessagePartKind::Text; }

  std::vector<std::string> Body;
};

// An attachment's content is read through OpenContent while the message is written.
class TVqAttachment : public TVqMessagePart {
 public:
  TVqMessagePartKind Kind() const override { return TVqMessagePartKind::Attachment; }
  virtual TVqStream& OpenContent() = 0;
  virtual void CloseContent() = 0;
};

class TVqAttachmentFile final : public TVqAttachment {
 public:
  // FileName is the text after the last '/'; its extension chooses the content type.
  explicit TVqAttachmentFile(std::string sourcePath);
  // Deletes the file when it is a temporary one.
  ~TVqAttachmentFile() override;

  // Opens the file read-only; a file that cannot be opened raises EFileError naming it,
  // one that is no regular file (or a pseudo file) EInputFileRefused.
  TVqStream& OpenContent() override;
  void CloseContent() override;

  std::string SourcePath;
  bool FileIsTempFile = false;

 private:
  std::unique_ptr<TVqFileStream> content_;
};

class TVqMessageParts {
 public:
  // Creates a part at the end of the collection: Add<TVqText>(lines), Add<TVqAttachmentFile>(path).
  template <class Part, class... Args>
  Part& Add(Args&&... args) {
    auto part = std::make_unique<Part>(std::forward<Args>(args)...);
    Part& added = *part;
    parts_.push_back(std::move(part));
    return added;
  }
  size_t Count() const { return parts_.size(); }
  TVqMessagePart& operator[](size_t index) { return *parts_[index]; }
  const TVqMessagePart& operator[](size_t index) const { return *parts_[index]; }
  void Clear() { parts_.clear(); }

  // Recomputes the three counters below.
  void CountParts();
  int TextPartCount = 0;
  int AttachmentCount = 0;
  int RelatedPartCount = 0;  // parts with a Content-ID

  // "MIME" or "UUE".
  std::string AttachmentEncoding = "MIME";

 private:
  std::vector<std::unique_ptr<TVqMessagePart>> parts_;
};
