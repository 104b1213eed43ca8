/*
 * Writes a message line by line to the attached I/O handler, filling in missing part types,
 * encodings, dispositions and charsets on the message's own parts as it goes. WriteMessage sends
 * either the custom headers and body unprocessed, or a generated header followed by a plain or
 * MIME body. For MIME, parts are taken in index order, while the message's BoundaryStack and a
 * boundary string passed along with it track the open multipart level. A part's encoding and
 * charset must be settled before its header goes out, because the header states both.
 */
#include "message/VqMessageClient.h"

#include "coders/CharsetConversion.h"
#include "coders/HeaderWords.h"
#include "coders/VqHeaderCoder.h"
#include "coders/VqMessageCoder.h"
#include "message/HeaderSafety.h"
#include "platform/AsciiText.h"
#include "platform/ScopeGuard.h"
#include "smtp/connection/VqTCPStream.h"

namespace {

constexpr std::string_view kPreamble = "This is a multi-part message in MIME format";

// Runs the body of a work phase and ends the phase also when it fails.
template <class Body>
void InWorkPhase(TVqComponent& component, Body body) {
  component.StartWork(wmWrite, 0);
  {
    // The inner block ends this guard before the normal FinishWork below, so a throw from that
    // call does not finish the phase a second time.
    TScopeFailureGuard finishOnFailure([&component] { component.FinishWork(wmWrite); });
    body();
  }
  component.FinishWork(wmWrite);
}

bool IsAscii(std::string_view text) {
  for (char c : text) {
    // Without the cast, a signed char holding 0xC3 would compare as -61 and pass for ASCII.
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The part's body as bytes. Other than ASCII text goes into the part's charset when it
// holds every character, else into UTF-8, which then becomes the part's charset: no
// character is lost.
std::string TextBodyBytes(TVqText& part) {
  std::string text;
  for (const std::string& line : part.Body) text.append(line).append("\r\n");
  // ASCII text leaves CharSet untouched, even when it is empty.
  if (IsAscii(text)) return text;
  text = SanitizeUtf8(text);
  if (!part.CharSet.empty() && !SameTextAscii(part.CharSet, "utf-8")) {
    bool lost = false;
    std::string bytes = HeaderTextToBytes(part.CharSet, text, &lost);
    // The text held a non-ASCII character, so an empty result counts as a failed conversion, just
    // like a lossy one.
    if (!lost && !bytes.empty()) return bytes;
  }
  part.CharSet = "utf-8";
  return text;
}

bool HasHighByte(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (!IsAscii(line)) return true;
  }
  return false;
}

}  // namespace

TVqIOHandler& TVqMessageClient::Output() const {
  // The handler is looked up for each write, so a missing one raises here instead of being
  // dereferenced.
  if (!IOHandler()) throw EVqNotConnected("Not Connected");
  return *IOHandler();
}

void TVqMessageClient::WriteMessage(TVqMessage& message, bool headersOnly) {
  InWorkPhase(*this, [&] {
    if (message.NoEncode) {
      Output().WriteLines(message.CustomHeaders.Lines());
      Output().WriteLine("");
      if (!headersOnly) Output().WriteDataLines(message.Body, false);
      // Leaves only the lambda; InWorkPhase still finishes the phase.
      return;
    }
    WriteHeader(message);
    if (!headersOnly) WriteBody(message);
  });
}

void TVqMessageClient::WriteHeader(TVqMessage& message) {
  message.BuildHeader();
  // No empty line follows here: the body writers add the one that ends the header, so header-only
  // output stops at its last header line.
  Output().WriteLines(message.LastGeneratedHeaders.Lines());
}

void TVqMessageClient::WriteBody(TVqMessage& message) {
  // Called from WriteMessage, this phase is nested inside the one already open there, and each
  // start has its own finish.
  InWorkPhase(*this, [&] {
    if (message.Encoding() == meMIME) {
      WriteMIMEBody(message);
    } else {
      WritePlainBody(message);
    }
  });
}

void TVqMessageClient::WritePlainBody(TVqMessage& message) {
  Output().WriteLine("");
  DoStatus(hsStatusText, "Encoding text");
  Output().WriteDataLines(message.Body, false);
  Output().WriteLine("");
}

void TVqMessageClient::WriteMIMEBody(TVqMessage& message) {
  // Must come before any part header, since WritePartHeader encodes file names with
  // message.HeaderEncoding.
  message.ChooseHeaderEncoding();
  TVqMessageParts& parts = message.Parts;
  TVqMIMEBoundary& stack = message.BoundaryStack;
  const bool single = message.SinglePartMime();
  std::string boundary;
  TVqText* bodyPart = nullptr;  // a non-blank body turned into the first text part
  if (!single) {
    Output().WriteLine("");
    if (!IsBlankBody(message.Body)) {
      // MIME readers ignore text ahead of the first boundary, so a body accompanied only by
      // attachments is made a real part. TextPartCount is as fresh as the last CountParts call;
      // Add does not raise it.
      if (message.ConvertPreamble && parts.TextPartCount == 0 && parts.Count() > 0) {
        // Appended at the end of Parts but written first; the loop below skips it by address. The
        // pointer stays valid because the collection holds its parts through unique_ptr.
        bodyPart = &parts.Add<TVqText>(message.Body);
        bodyPart->CharSet = message.CharSet;
        bodyPart->SetContentType("text/plain");
        bodyPart->SetContentTransfer("quoted-printable");
        Output().WriteLine(kPreamble);
      } else {
        Output().WriteDataLines(message.Body, false);
      }
    } else if (parts.Count() > 0) {
      Output().WriteLine(kPreamble);
    }
    Output().WriteLine("");
    boundary = stack.TopBoundary();
    // A boundary already on the stack is kept. A new one is pushed with -1, the value ParentPart
    // uses for the top level.
    if (boundary.empty()) {
      boundary = GenerateBoundary();
      stack.Push(boundary, -1);
    }
    if (bodyPart) {
      Output().WriteLine("--" + boundary);
      WriteTextPart(message, *bodyPart);
      Output().WriteLine("");
    }
  }
  for (size_t i = 0; i < parts.Count(); ++i) {
    if (&parts[i] != bodyPart) WritePart(message, i, boundary);
  }
  if (parts.Count() == 0) return;
  // Closes the levels still open, innermost first: with A outside and B nested, "--B--" comes
  // before "--A--". A single-part message only has its stack emptied.
  while (!stack.Empty()) {
    if (!single) {
      Output().WriteLine("--" + stack.TopBoundary() + "--");
      Output().WriteLine("");
    }
    stack.Pop();
  }
}

// The boundary is both input and output: it has to equal the top of the stack whenever a level is
// opened or closed, because the next part's delimiter is built from it.
void TVqMessageClient::WritePart(TVqMessage& message, size_t index, std::string& boundary) {
  TVqMessagePart& part = message.Parts[index];
  TVqMIMEBoundary& stack = message.BoundaryStack;
  if (IsMediaType(part.ContentType(), "multipart")) {
    // Opens a nested level; nothing else of such a part is written.
    Output().WriteLine("--" + boundary);
    boundary = GenerateBoundary();
    // The level is keyed by the part's index, which its children name in ParentPart.
    stack.Push(boundary, static_cast<int32_t>(index));
    // Any boundary the caller put in the content type is dropped, so that only the generated one
    // is announced.
    Output().WriteLine("Content-Type: " + RemoveParam(part.ContentType(), "boundary", TVqHeaderQuotingType::QuoteMIME) +
                       ";");
    Output().WriteLine("\tboundary=\"" + boundary + "\"");
    Output().WriteLine("");
    return;
  }
  // Example: part 0 is a multipart, parts 1 and 2 have ParentPart 0, and part 3 has -1. Parts 1
  // and 2 match the top index and close nothing; part 3 meets index 0 with two levels open, so the
  // nested level is closed and the outer boundary introduces it.
  if (!message.SinglePartMime()) {
    // Close the levels this part does not belong to; a parent that names no open level
    // leaves the part at the message level.
    while (part.ParentPart != stack.TopIndex() && stack.Count() > 1) {
      Output().WriteLine("--" + boundary + "--");
      Output().WriteLine("");
      stack.Pop();
      boundary = stack.TopBoundary();
    }
    Output().WriteLine("--" + boundary);
  }
  if (part.Kind() == TVqMessagePartKind::Text) {
    DoStatus(hsStatusText, "Encoding text");
    WriteTextPart(message, static_cast<TVqText&>(part));
    Output().WriteLine("");
  } else {
    DoStatus(hsStatusText, "Encoding attachment");
    WriteAttachmentPart(message, static_cast<TVqAttachment&>(part));
  }
}

void TVqMessageClient::WriteTextPart(const TVqMessage& message, TVqText& part) {
  if (part.ContentType().empty()) part.SetContentType("text/plain");
  std::string transfer = part.ContentTransfer();
  if (IsMediaType(part.ContentType(), "multipart")) {
    if (!transfer.empty() && !SameTextAscii(transfer, "7bit") && !SameTextAscii(transfer, "8bit") &&
        !SameTextAscii(transfer, "binary")) {
      part.SetContentTransfer("");
    }
  } else if (transfer.empty()) {
    part.SetContentTransfer("quoted-printable");
  } else if (!SameTextAscii(transfer, "quoted-printable") && !SameTextAscii(transfer, "base64") &&
             HasHighByte(part.Body)) {
    // These lines go out unencoded, so a label such as 7bit would be untrue for bytes of 0x80 and
    // above.
    part.SetContentTransfer("8bit");
  }
  if (part.ContentDisposition().empty()) part.SetContentDisposition("inline");
  // Read again, since the branches above may have changed it.
  transfer = part.ContentTransfer();

  const bool encoded = SameTextAscii(transfer, "quoted-printable") || SameTextAscii(transfer, "base64");
  // Has to precede WritePartHeader: a part with no charset and the line "é" becomes utf-8 here,
  // and the Content-Type line must already say so.
  std::string bytes = encoded ? TextBodyBytes(part) : std::string();  // may set the charset
  WritePartHeader(message, part, !transfer.empty());
  if (!encoded) {
    Output().WriteDataLines(part.Body, false);
    return;
  }
  TVqMemoryStream source(std::move(bytes));
  std::vector<std::string> lines = SameTextAscii(transfer, "base64")
                                       ? TVqMessageEncoderMIME().EncodeLines(source)
                                       : TVqMessageEncoderQuotedPrintable().EncodeLines(source);
  Output().WriteDataLines(lines, false);
}

void TVqMessageClient::WriteAttachmentPart(const TVqMessage& message, TVqAttachment& part) {
  // The transfer encoding is defaulted first because the default content type depends on it: with
  // neither set, the part becomes base64 and application/octet-stream.
  if (part.ContentTransfer().empty()) part.SetContentTransfer("base64");
  if (part.ContentDisposition().empty()) part.SetContentDisposition("attachment");
  if (part.ContentType().empty()) {
    part.SetContentType(SameTextAscii(part.ContentTransfer(), "base64") ? "application/octet-stream" : "text/plain");
  }
  WritePartHeader(message, part, true);

  TVqStream& content = part.OpenContent();
  {
    // Declared ahead of the output stream and the encoder, so the content is closed after both are
    // gone, also when encoding throws.
    TScopeGuard closeContent([&part] { part.CloseContent(); });
    TVqTCPStream output(Output(), kAttachmentBatchBytes);
    TVqMessageEncoderMIME encoder;
    encoder.SetFilename(part.FileName);
    encoder.Encode(content, output);
    // Ends the batched output before the empty line below goes directly to the same handler.
    output.Close();
  }
  Output().WriteLine("");
}

void TVqMessageClient::WritePartHeader(const TVqMessage& message, TVqMessagePart& part, bool withTransfer) {
  // Without a '/', rfind gives npos, and adding 1 wraps to 0, which keeps the whole name.
  // "docs/a.txt" gives position 4 and so "a.txt"; "docs/" gives an empty name, and both name
  // parameters are left out.
  std::string fileName = part.FileName.substr(part.FileName.rfind('/') + 1);
  // Quoting is escaped last, because the encoded result is what ends up between the quotes.
  std::string name = EscapeQuotedValue(EncodeHeaderWords(
      HeaderSafeFileName(fileName), "", message.HeaderEncoding.letter, message.HeaderEncoding.charset));
  std::string contentType = "Content-Type: " + part.ContentType();
  if (!part.CharSet.empty()) contentType += "; charset=\"" + part.CharSet + "\"";
  std::string disposition = "Content-Disposition: " + part.ContentDisposition();
  if (name.empty()) {
    Output().WriteLine(contentType);
  } else {
    // The semicolon and the tab on the next line fold the parameter into the same header field.
    Output().WriteLine(contentType + ";");
    Output().WriteLine("\tname=\"" + name + "\"");
  }
  if (withTransfer) Output().WriteLine("Content-Transfer-Encoding: " + part.ContentTransfer());
  if (name.empty()) {
    Output().WriteLine(disposition);
  } else {
    Output().WriteLine(disposition + ";");
    Output().WriteLine("\tfilename=\"" + name + "\"");
  }
  if (std::string id = part.ContentID(); !id.empty()) Output().WriteLine("Content-ID: " + id);
  if (std::string description = part.ContentDescription(); !description.empty()) {
    Output().WriteLine("Content-Description: " + description);
  }
  for (const std::string& line : part.ExtraHeaders.Lines()) Output().WriteLine(line);
  // Ends the part's header; in a single-part message, where no empty line came earlier, it also
  // ends the message header.
  Output().WriteLine("");
}
