#include "message/VqMessageWriter.h"

#include "coders/CharsetConversion.h"
#include "coders/HeaderWords.h"
#include "coders/VqHeaderCoder.h"
#include "coders/VqMessageCoder.h"
#include "message/HeaderSafety.h"
#include "message/OverlappedWriting.h"
#include "platform/AsciiText.h"
#include "platform/FileUtils.h"
#include "platform/ScopeGuard.h"

namespace {

constexpr std::string_view kPreamble = "This is a multi-part message in MIME format";

// Runs the body of a work phase and ends the phase also when it fails.
template <class Body>
void InWorkPhase(TVqMessageOutput& output, Body body) {
  output.StartWork();
  {
    TScopeFailureGuard finishOnFailure([&output] { output.FinishWork(); });
    body();
  }
  output.FinishWork();
}

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The part's body in its transfer encoding (quoted-printable, or base64), and the charset
// of the bytes. Other than ASCII text goes into the part's charset when it holds every
// character, else into UTF-8, which then becomes the part's charset: no character is lost.
// Made once for a text, charset and encoding, then taken from the message's cache.
const TEncodedText& EncodedBody(TEncodedTextCache& cache, const TVqText& part, bool base64) {
  std::string text;
  for (const std::string& line : part.Body) text.append(line).append("\r\n");
  if (const TEncodedText* known = cache.Find(text, part.CharSet, base64)) return *known;

  TEncodedText encoded{part.CharSet, {}};
  std::string bytes = text;
  if (!IsAscii(bytes)) {
    bytes = SanitizeUtf8(bytes);
    bool converted = false;
    if (!part.CharSet.empty() && !SameTextAscii(part.CharSet, "utf-8")) {
      bool lost = false;
      std::string inCharset = HeaderTextToBytes(part.CharSet, bytes, &lost);
      converted = !lost && !inCharset.empty();
      if (converted) bytes = std::move(inCharset);
    }
    if (!converted) encoded.charset = "utf-8";
  }
  TVqMemoryStream source(std::move(bytes));
  TVqMemoryStream destination;
  if (base64) {
    TVqMessageEncoderMIME().Encode(source, destination);
  } else {
    TVqMessageEncoderQuotedPrintable().Encode(source, destination);
  }
  encoded.bytes = destination.Bytes();
  return cache.Keep(std::move(text), part.CharSet, base64, std::move(encoded));
}

// The length of what the MIME encoder makes of `bytes` bytes: 4 characters for every 3
// bytes begun, in lines of 76 characters, each ended by CR LF.
uint64_t Base64Length(uint64_t bytes) {
  const uint64_t characters = (bytes + 2) / 3 * 4;
  return characters + (characters + 75) / 76 * 2;
}

bool HasHighByte(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (!IsAscii(line)) return true;
  }
  return false;
}

}  // namespace

void TVqMessageWriter::WriteMessage(TVqMessage& message, bool headersOnly) {
  InWorkPhase(output_, [&] {
    if (message.NoEncode) {
      output_.WriteDataLines(message.CustomHeaders.Lines());
      output_.WriteLine("");
      if (!headersOnly) output_.WriteDataLines(message.Body);
      return;
    }
    WriteHeader(message);
    if (!headersOnly) WriteBody(message);
  });
}

void TVqMessageWriter::WriteHeader(TVqMessage& message) {
  message.BuildHeader();
  // As data lines too: however a value got into the header, no line of it ends the data.
  output_.WriteDataLines(message.LastGeneratedHeaders.Lines());
}

void TVqMessageWriter::WriteBody(TVqMessage& message) {
  InWorkPhase(output_, [&] {
    if (message.Encoding() == meMIME) {
      WriteMIMEBody(message);
    } else {
      WritePlainBody(message);
    }
  });
}

void TVqMessageWriter::WritePlainBody(TVqMessage& message) {
  output_.WriteLine("");
  output_.Status("Encoding text");
  output_.WriteDataLines(message.Body);
  output_.WriteLine("");
}

void TVqMessageWriter::WriteMIMEBody(TVqMessage& message) {
  message.ChooseHeaderEncoding();
  TVqMessageParts& parts = message.Parts;
  TVqMIMEBoundary& stack = message.BoundaryStack;
  const bool single = message.SinglePartMime();
  std::string boundary;
  TVqText* bodyPart = nullptr;  // a non-blank body turned into the first text part
  if (!single) {
    output_.WriteLine("");
    if (!IsBlankBody(message.Body)) {
      if (message.ConvertPreamble && parts.TextPartCount == 0 && parts.Count() > 0) {
        bodyPart = &parts.Add<TVqText>(message.Body);
        bodyPart->CharSet = message.CharSet;
        bodyPart->SetContentType("text/plain");
        bodyPart->SetContentTransfer("quoted-printable");
        output_.WriteLine(kPreamble);
      } else {
        output_.WriteDataLines(message.Body);
      }
    } else if (parts.Count() > 0) {
      output_.WriteLine(kPreamble);
    }
    output_.WriteLine("");
    boundary = stack.TopBoundary();
    if (boundary.empty()) {
      boundary = GenerateBoundary();
      stack.Push(boundary, -1);
    }
    if (bodyPart) {
      output_.WriteLine("--" + boundary);
      WriteTextPart(message, *bodyPart);
      output_.WriteLine("");
    }
  }
  for (size_t i = 0; i < parts.Count(); ++i) {
    if (&parts[i] != bodyPart) WritePart(message, i, boundary);
  }
  if (parts.Count() == 0) return;
  while (!stack.Empty()) {
    if (!single) {
      output_.WriteLine("--" + stack.TopBoundary() + "--");
      output_.WriteLine("");
    }
    stack.Pop();
  }
}

void TVqMessageWriter::WritePart(TVqMessage& message, size_t index, std::string& boundary) {
  TVqMessagePart& part = message.Parts[index];
  TVqMIMEBoundary& stack = message.BoundaryStack;
  if (IsMediaType(part.ContentType(), "multipart")) {
    // Opens a nested level; nothing else of such a part is written.
    output_.WriteLine("--" + boundary);
    boundary = GenerateBoundary();
    stack.Push(boundary, static_cast<int32_t>(index));
    output_.WriteLine("Content-Type: " + RemoveParam(part.ContentType(), "boundary", TVqHeaderQuotingType::QuoteMIME) +
                      ";");
    output_.WriteLine("\tboundary=\"" + boundary + "\"");
    output_.WriteLine("");
    return;
  }
  if (!message.SinglePartMime()) {
    // Close the levels this part does not belong to; a parent that names no open level
    // leaves the part at the message level.
    while (part.ParentPart != stack.TopIndex() && stack.Count() > 1) {
      output_.WriteLine("--" + boundary + "--");
      output_.WriteLine("");
      stack.Pop();
      boundary = stack.TopBoundary();
    }
    output_.WriteLine("--" + boundary);
  }
  if (part.Kind() == TVqMessagePartKind::Text) {
    output_.Status("Encoding text");
    WriteTextPart(message, static_cast<TVqText&>(part));
    output_.WriteLine("");
  } else {
    output_.Status("Encoding attachment");
    WriteAttachmentPart(message, static_cast<TVqAttachment&>(part));
  }
}

void TVqMessageWriter::WriteTextPart(TVqMessage& message, TVqText& part) {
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
    part.SetContentTransfer("8bit");
  }
  if (part.ContentDisposition().empty()) part.SetContentDisposition("inline");
  transfer = part.ContentTransfer();

  const bool base64 = SameTextAscii(transfer, "base64");
  if (!base64 && !SameTextAscii(transfer, "quoted-printable")) {
    WritePartHeader(message, part, !transfer.empty());
    output_.WriteDataLines(part.Body);
    return;
  }
  const TEncodedText& body = EncodedBody(message.EncodedTexts, part, base64);
  part.CharSet = body.charset;
  WritePartHeader(message, part, true);
  // Both encoders end every line with CR LF and start none with ".": nothing to escape.
  output_.WriteBytes(body.bytes);
}

void TVqMessageWriter::WriteAttachmentPart(const TVqMessage& message, TVqAttachment& part) {
  if (part.ContentTransfer().empty()) part.SetContentTransfer("base64");
  if (part.ContentDisposition().empty()) part.SetContentDisposition("attachment");
  if (part.ContentType().empty()) {
    part.SetContentType(SameTextAscii(part.ContentTransfer(), "base64") ? "application/octet-stream" : "text/plain");
  }
  WritePartHeader(message, part, true);

  TVqStream& content = part.OpenContent();
  {
    TScopeGuard closeContent([&part] { part.CloseContent(); });
    if (!output_.CountInsteadOfWriting(Base64Length(static_cast<uint64_t>(content.Size())))) {
      TVqMessageEncoderMIME encoder;
      encoder.SetFilename(part.FileName);
      // Reading and encoding the next portion overlaps with writing the last one.
      WriteOverlapped(
          kPortionBytes, [&](TVqStream& encoded) { encoder.Encode(content, encoded); },
          [this](std::string_view bytes) { output_.WriteBytes(bytes); });
    }
  }
  output_.WriteLine("");
}

void TVqMessageWriter::WritePartHeader(const TVqMessage& message, TVqMessagePart& part, bool withTransfer) {
  std::string fileName = FileNameOf(part.FileName);
  std::string name = EscapeQuotedValue(EncodeHeaderWords(
      HeaderSafeFileName(fileName), "", message.HeaderEncoding.letter, message.HeaderEncoding.charset));
  std::string contentType = "Content-Type: " + part.ContentType();
  if (!part.CharSet.empty()) contentType += "; charset=\"" + part.CharSet + "\"";
  std::string disposition = "Content-Disposition: " + part.ContentDisposition();
  if (name.empty()) {
    output_.WriteLine(contentType);
  } else {
    output_.WriteLine(contentType + ";");
    output_.WriteLine("\tname=\"" + name + "\"");
  }
  if (withTransfer) output_.WriteLine("Content-Transfer-Encoding: " + part.ContentTransfer());
  if (name.empty()) {
    output_.WriteLine(disposition);
  } else {
    output_.WriteLine(disposition + ";");
    output_.WriteLine("\tfilename=\"" + name + "\"");
  }
  if (std::string id = part.ContentID(); !id.empty()) output_.WriteLine("Content-ID: " + id);
  if (std::string description = part.ContentDescription(); !description.empty()) {
    output_.WriteLine("Content-Description: " + description);
  }
  for (const std::string& line : part.ExtraHeaders.Lines()) output_.WriteLine(line);
  output_.WriteLine("");
}
