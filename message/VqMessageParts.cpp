/*
 * Keeps a part's fields in step with its stored Content-* values and manages the file behind an
 * attachment. The setters move parameters out of the header text into fields, from which the
 * message writer adds them back. An attachment's stream lives from OpenContent to CloseContent, or
 * to the destructor at the latest.
 */
#include "message/VqMessageParts.h"

#include "coders/HeaderWords.h"
#include "message/VqMimeTable.h"
#include "platform/FileUtils.h"
#include "platform/InputFile.h"
#include "platform/TempFile.h"

namespace {
constexpr TVqHeaderQuotingType kMime = TVqHeaderQuotingType::QuoteMIME;
}

void TVqMessagePart::SetContentType(std::string_view value) {
  std::string charset = HeaderParamValue(value, "charset", kMime);
  std::string name = HeaderParamValue(value, "name", kMime);
  // An absent parameter keeps the earlier value: after "text/html; charset=koi8-r", setting
  // "text/plain" leaves CharSet at koi8-r.
  if (!charset.empty()) CharSet = charset;
  if (!name.empty()) Name = name;
  PartHeaders.SetHeaderValue("Content-Type", RemoveParam(RemoveParam(value, "charset", kMime), "name", kMime));
}

void TVqMessagePart::SetContentDisposition(std::string_view value) {
  std::string fileName = HeaderParamValue(value, "filename", kMime);
  if (!fileName.empty()) FileName = DecodeHeaderWords(fileName);
  PartHeaders.SetHeaderValue("Content-Disposition", RemoveParam(value, "filename", kMime));
}

TVqAttachmentFile::TVqAttachmentFile(std::string sourcePath) : SourcePath(std::move(sourcePath)) {
  FileName = FileNameOf(SourcePath);
  if (!FileName.empty()) SetContentType(ContentTypeOfFile(FileName));
}

TVqAttachmentFile::~TVqAttachmentFile() {
  // The stream is closed before its file is removed.
  content_.reset();
  if (FileIsTempFile) RemoveTempFile(SourcePath);
}

TVqStream& TVqAttachmentFile::OpenContent() {
  // A FIFO would block the open for ever, a device or pseudo file would send nonsense.
  CheckAttachmentSource(SourcePath);
  // Opening again replaces the previous stream, so a reference returned earlier becomes invalid.
  content_ = std::make_unique<TVqFileStream>(SourcePath, TVqFileStream::Mode::OpenRead);
  return *content_;
}

void TVqAttachmentFile::CloseContent() { content_.reset(); }

void TVqMessageParts::CountParts() {
  TextPartCount = AttachmentCount = RelatedPartCount = 0;
  for (const auto& part : parts_) {
    // Counted in addition to the kind: an attachment with a Content-ID raises two counters.
    if (!part->ContentID().empty()) ++RelatedPartCount;
    if (part->Kind() == TVqMessagePartKind::Text) {
      ++TextPartCount;
    } else {
      ++AttachmentCount;
    }
  }
}
