/*
 * Reduces the string and stream helpers to the virtual Encode and DecodeBytes: text is first
 * narrowed to ISO-8859-1 bytes, bytes are wrapped in a memory stream, and decoded bytes are
 * widened back.
 */
#include "coders/VqEncoder.h"

#include "platform/Utf8.h"

std::string TVqEncoder::EncodeStream(TVqStream& source, int64_t count) {
  TVqMemoryStream buffer;
  Encode(source, buffer, count);
  return buffer.Bytes();
}

std::string TVqEncoder::EncodeBytes(std::string_view bytes) {
  if (bytes.empty()) return {};
  TVqMemoryStream source{std::string(bytes)};
  return EncodeStream(source);
}

std::string TVqEncoder::EncodeString(std::string_view text) { return EncodeBytes(Utf8ToLatin1(text)); }

std::string TVqDecoder::DecodeString(std::string_view encoded) const { return Latin1ToUtf8(DecodeBytes(encoded)); }
