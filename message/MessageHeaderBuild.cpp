// BuildHeader: the header lines of a message, in the order every mail carries them.
#include <array>

#include "coders/HeaderWords.h"
#include "message/AddressEncoding.h"
#include "message/HeaderSafety.h"
#include "message/InternetDate.h"
#include "message/VqMessage.h"
#include "platform/AsciiText.h"

namespace {

bool IsOneOf(std::string_view value, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) {
    if (SameTextAscii(value, name)) return true;
  }
  return false;
}

std::string Joined(const std::vector<std::string>& items, std::string_view separator) {
  std::string result;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) result += separator;
    result += items[i];
  }
  return result;
}

struct TPriorityTexts {
  std::string_view priority, xPriority, importance;
};

// Indexed directly by Priority, so the rows must keep the order of its values.
constexpr std::array<TPriorityTexts, 5> kPriorities = {{
    {"urgent", "1", "high"},
    {"urgent", "2", "high"},
    {"normal", "3", "normal"},
    {"non-urgent", "4", "low"},
    {"non-urgent", "5", "low"},
}};

}  // namespace

// Settles the encoding, transfer encodings, boundary and content type first, because the header
// lines are derived from them. The lines are then set over a list started from CustomHeaders, with
// ExtraHeaders added near the end.
void TVqMessage::BuildHeader() {
  Parts.CountParts();
  // From here on the encoding is no longer meDefault, so the tests below need only ask for meMIME.
  if (encoding_ == meDefault) SetEncoding(Parts.Count() > 0 ? meMIME : mePlainText);
  if (encoding_ == meMIME) {
    for (size_t i = 0; i < Parts.Count(); ++i) {
      std::string transfer = Parts[i].ContentTransfer();
      // A part without a transfer encoding is left alone; one with a name outside this list is
      // switched to base64.
      if (!transfer.empty() &&
          !IsOneOf(transfer, {"7bit", "8bit", "binary", "base64", "quoted-printable", "binhex40"})) {
        Parts[i].SetContentTransfer("base64");
      }
    }
  }
  // A message made of parts may itself carry only an encoding that leaves the bytes unchanged, as
  // MIME forbids base64 or quoted-printable around a multipart body.
  if (Parts.Count() > 0 && !ContentTransferEncoding.empty() &&
      !IsOneOf(ContentTransferEncoding, {"7bit", "8bit", "binary"})) {
    ContentTransferEncoding.clear();
  }
  if (encoding_ == meMIME) {
    BoundaryStack.Clear();
    // Each build starts with a fresh boundary on an emptied stack; SetContentLines reads it back
    // through TopBoundary.
    BoundaryStack.Push(GenerateBoundary(), -1);
    if (contentType_.empty()) {
      bool severalTexts = Parts.TextPartCount >= 2;
      bool attachments = Parts.AttachmentCount > 0;
      // Attachments decide before the number of texts: two texts and one attachment give
      // multipart/mixed, two texts alone multipart/alternative. A content type that is already set
      // is not touched.
      SetContentType(attachments ? "multipart/mixed" : severalTexts ? "multipart/alternative" : "text/plain");
    }
  }
  ChooseHeaderEncoding();
  LastGeneratedHeaders.Assign(CustomHeaders);
  // Must be known before SetContentLines runs, which takes a different path for it.
  singlePartMime_ = encoding_ == meMIME && Parts.Count() == 1 && IsBlankBody(Body);

  TVqHeaderList& header = LastGeneratedHeaders;
  // A sender without a name gets the address as name, and the item in FromList keeps it; the other
  // lists are encoded without this.
  header.SetHeaderValue("From", EncodeAddressList(FromList, HeaderEncoding, true));
  header.SetHeaderValue("Subject",
                        EncodeHeaderWords(HeaderSafeText(Subject), "", HeaderEncoding.letter, HeaderEncoding.charset));
  header.SetHeaderValue("To", EncodeAddressList(Recipients, HeaderEncoding));
  header.SetHeaderValue("Cc", EncodeAddressList(CCList, HeaderEncoding));
  // Only a file copy names the blind recipients; on the wire the header would reveal them to
  // everyone.
  header.SetHeaderValue("Bcc", writingFile_ ? EncodeAddressList(BccList, HeaderEncoding) : "");
  header.SetHeaderValue("Newsgroups", Joined(NewsGroups, ","));
  SetContentLines();
  header.SetHeaderValue("Sender", Sender.Text());
  header.SetHeaderValue("Reply-To", EncodeAddressList(ReplyTo, HeaderEncoding));
  header.SetHeaderValue("Organization", EncodeHeaderWords(HeaderSafeText(Organization), "", HeaderEncoding.letter,
                                                          HeaderEncoding.charset));
  // With neither name nor address this is the empty text, which both receipt headers then get.
  std::string receipt = EncodeAddressItem(ReceiptRecipient, HeaderEncoding);
  header.SetHeaderValue("Disposition-Notification-To", receipt);
  header.SetHeaderValue("Return-Receipt-To", receipt);
  header.SetHeaderValue("References", References);
  // A Date of 0 stands for the moment of this build.
  header.SetHeaderValue("Date", InternetDateText(Date == 0 ? std::time(nullptr) : Date));
  const bool normal = Priority == mpNormal;
  const TPriorityTexts& priority = kPriorities[Priority];
  // Normal priority passes the empty text to all three headers, so the "normal" row of the table
  // is not written.
  header.SetHeaderValue("Priority", normal ? "" : priority.priority);
  header.SetHeaderValue("X-Priority", normal ? "" : priority.xPriority);
  header.SetHeaderValue("Importance", normal ? "" : priority.importance);
  // Sent mail carries its id too: receivers and providers expect one.
  header.SetHeaderValue("Message-Id", messageId_);
  header.AddStrings(ExtraHeaders);
  // Only the file copy names its own id as In-Reply-To.
  if (!inReplyTo_.empty()) {
    header.SetHeaderValue("In-Reply-To", inReplyTo_);
  } else if (writingFile_ && header.FindHeader("Message-ID") >= 0) {
    header.SetHeaderValue("In-Reply-To", header.GetHeaderValue("Message-ID"));
  }
}

void TVqMessage::SetContentLines() {
  TVqHeaderList& header = LastGeneratedHeaders;
  // A charset that was set wins; otherwise text types get us-ascii. Other types, and an empty
  // content type, get none.
  std::string charset = !CharSet.empty() ? CharSet : IsMediaType(contentType_, "text") ? "us-ascii" : "";
  if (encoding_ != meMIME) {
    header.SetHeaderValue("Content-Type", contentType_);
    header.SetHeaderParam("Content-Type", "charset", charset);
    header.SetHeaderValue("Content-Transfer-Encoding", ContentTransferEncoding);
    return;
  }
  // The message itself gives no type, transfer encoding or disposition here, and empty values also
  // override those taken over from CustomHeaders. The charset is not used on this path.
  if (singlePartMime_) {
    header.SetHeaderValue("MIME-Version", "1.0");
    header.SetHeaderValue("Content-Type", "");
    header.SetHeaderValue("Content-Transfer-Encoding", "");
    header.SetHeaderValue("Content-Disposition", "");
    return;
  }
  if (!contentType_.empty()) {
    header.SetHeaderValue("Content-Type", contentType_);
    header.SetHeaderParam("Content-Type", "charset", charset);
    // A boundary is announced only when there are parts to separate.
    if (Parts.Count() > 0 && !BoundaryStack.TopBoundary().empty()) {
      header.SetHeaderParam("Content-Type", "boundary", BoundaryStack.TopBoundary());
    }
  }
  header.SetHeaderValue("MIME-Version", "1.0");
  header.SetHeaderValue("Content-Transfer-Encoding", ContentTransferEncoding);
}
