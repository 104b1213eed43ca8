#pragma once
// Message encoders: write the body of one whole message part with its line structure.
#include <string>
#include <vector>

#include "platform/VqStream.h"

class TVqMessageEncoder {
 public:
  virtual ~TVqMessageEncoder() = default;

  // Writes the encoded form of the whole part.
  virtual void Encode(TVqStream& source, TVqStream& destination) = 0;
  // Encode run into memory and split at its CR LF pairs; the lines carry no terminator.
  std::vector<std::string> EncodeLines(TVqStream& source);

  // The attachment's file name, set by the writer before encoding.
  const std::string& Filename() const { return filename_; }
  void SetFilename(std::string filename) { filename_ = std::move(filename); }

 private:
  std::string filename_;
};

// Base64 in lines of 76 characters (57 input bytes each), every line ended by CR LF.
class TVqMessageEncoderMIME final : public TVqMessageEncoder {
 public:
  // Encodes the whole source from position 0, streaming: only a bounded batch of lines is
  // held in memory, so an attachment of any size passes through.
  void Encode(TVqStream& source, TVqStream& destination) override;
};

// Quoted-printable from the source's position to its end.
class TVqMessageEncoderQuotedPrintable final : public TVqMessageEncoder {
 public:
  void Encode(TVqStream& source, TVqStream& destination) override;
};
