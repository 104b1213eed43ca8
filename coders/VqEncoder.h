#pragma once
// Transfer encoders and decoders: bytes of a stream into a 7-bit transfer form and back.
// Text passed in is UTF-8; each character becomes one byte by the ISO-8859-1 rule
// (characters above U+00FF become '?'). Decoded bytes given back as text are read as
// ISO-8859-1 characters.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/VqStream.h"

class TVqEncoder {
 public:
  virtual ~TVqEncoder() = default;

  // Encodes at most count bytes from the source's position (-1: up to its end) and
  // appends the encoded bytes to the destination.
  virtual void Encode(TVqStream& source, TVqStream& destination, int64_t count = -1) = 0;

  // The stream form run into memory; the encoded bytes are ASCII.
  std::string EncodeStream(TVqStream& source, int64_t count = -1);
  // Raw bytes in, encoded text out.
  std::string EncodeBytes(std::string_view bytes);
  // UTF-8 text in (ISO-8859-1 rule), encoded text out. Empty text gives empty text.
  std::string EncodeString(std::string_view text);
};

class TVqDecoder {
 public:
  virtual ~TVqDecoder() = default;

  // Encoded text in, raw bytes out.
  virtual std::string DecodeBytes(std::string_view encoded) const = 0;
  // Encoded text in, the bytes read as ISO-8859-1 characters out (UTF-8).
  std::string DecodeString(std::string_view encoded) const;
};
