/*
 * Keeps a message's dependent fields in step as they are set, and clears the message for reuse.
 * Header and body can be reset separately; Reset does both.
 */
#include "message/VqMessage.h"

#include <algorithm>

namespace {

std::string InAngleBrackets(std::string_view value) {
  // An empty id stays empty instead of becoming "<>". Only a missing bracket is added, so "id@x>"
  // becomes "<id@x>".
  if (value.empty()) return {};
  std::string result(value);
  if (result.front() != '<') result.insert(result.begin(), '<');
  if (result.back() != '>') result += '>';
  return result;
}

}  // namespace

bool IsBlankBody(const std::vector<std::string>& lines) {
  // A body with no lines also counts as blank.
  return std::all_of(lines.begin(), lines.end(),
                     [](const std::string& line) { return line.find_first_not_of(" \t\r\n") == std::string::npos; });
}

TVqEMailAddressItem& TVqMessage::From() {
  // The reference points into the list's vector, so adding or deleting authors can invalidate it.
  if (FromList.Empty()) FromList.Add();
  return FromList[0];
}

void TVqMessage::SetMessageId(std::string_view value) { messageId_ = InAngleBrackets(value); }
void TVqMessage::SetInReplyTo(std::string_view value) { inReplyTo_ = InAngleBrackets(value); }

void TVqMessage::SetContentType(std::string_view value) {
  constexpr auto kMime = TVqHeaderQuotingType::QuoteMIME;
  if (value.empty()) {
    contentType_ = "text/plain";
    CharSet = "us-ascii";
    return;
  }
  // A charset in the value replaces CharSet and is taken out of the stored type, so it is held in
  // one place. A non-text type without one leaves CharSet unchanged.
  std::string charset = HeaderParamValue(value, "charset", kMime);
  if (!charset.empty()) {
    CharSet = charset;
  } else if (IsMediaType(value, "text")) {
    CharSet = "us-ascii";
  }
  contentType_ = RemoveParam(value, "charset", kMime);
}

void TVqMessage::SetEncoding(TVqMessageEncoding value) {
  encoding_ = value;
  Parts.AttachmentEncoding = value == meMIME ? "MIME" : "UUE";
}

void TVqMessage::ChooseHeaderEncoding() { HeaderEncoding = SystemHeaderEncoding(); }

void TVqMessage::ResetHeader() {
  CustomHeaders.Clear();
  ExtraHeaders.Clear();
  LastGeneratedHeaders.Clear();
  for (TVqEMailAddressList* list : {&FromList, &Recipients, &CCList, &BccList, &ReplyTo}) list->Clear();
  Sender.SetText("");
  ReceiptRecipient.SetText("");
  Subject.clear();
  Organization.clear();
  References.clear();
  messageId_.clear();
  Date = 0;
  Priority = mpNormal;
  contentType_.clear();
  CharSet.clear();
  ContentTransferEncoding.clear();
  ContentDisposition.clear();
  // This sets the field alone, without the change to Parts.AttachmentEncoding that SetEncoding
  // makes.
  encoding_ = meDefault;
  NewsGroups.clear();
  ConvertPreamble = true;
  singlePartMime_ = false;
  writingFile_ = false;
  BoundaryStack.Clear();
}

void TVqMessage::ResetBody() {
  Parts.Clear();
  Body.clear();
}

void TVqMessage::Reset() {
  ResetHeader();
  ResetBody();
}
