#pragma once
// Base64 (RFC 4648 alphabet): 3 bytes become 4 characters of a 64-character table,
// padded with a fill character.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "coders/VqEncoder.h"

class TVqEncoder3to4 : public TVqEncoder {
 public:
  // Reads the whole range into memory and writes it as one run of characters, no line breaks.
  void Encode(TVqStream& source, TVqStream& destination, int64_t count = -1) override;

  // Input bytes of one line of 76 characters.
  static constexpr size_t kBytesPerLine = 57;
  // Characters needed for n input bytes.
  static constexpr size_t EncodedLength(size_t n) { return (n + 2) / 3 * 4; }
  // Encodes n bytes into out, which must hold EncodedLength(n) characters; returns that length.
  size_t EncodeBlock(const unsigned char* in, size_t n, char* out) const;

 protected:
  TVqEncoder3to4(std::string_view codingTable, char fillChar);

 private:
  std::array<char, 64> codingTable_{};
  char fillChar_;
  // Two output characters for every 12-bit value: halves the table look-ups per group.
  std::array<std::array<char, 2>, 4096> pairTable_{};

  void EncodeSix(const unsigned char* in, char* out) const;
  // The two characters of the low 12 bits as they lie in memory.
  uint64_t PairAt(uint64_t bits) const {
    uint16_t pair;
    std::memcpy(&pair, pairTable_[bits & 0xFFF].data(), 2);
    return pair;
  }
};

class TVqEncoderMIME final : public TVqEncoder3to4 {
 public:
  TVqEncoderMIME();
};

class TVqDecoder4to3 : public TVqDecoder {
 public:
  // Blanks (space, tab, CR, LF) are skipped; the rest is cut to a multiple of 4 characters.
  // A trailing fill character drops the last byte, two drop two. Characters outside the
  // table count as 0.
  std::string DecodeBytes(std::string_view encoded) const override;

 protected:
  TVqDecoder4to3(std::string_view codingTable, char fillChar);

 private:
  std::array<unsigned char, 256> decodingTable_{};
  char fillChar_;
};

class TVqDecoderMIME final : public TVqDecoder4to3 {
 public:
  TVqDecoderMIME();
};

// The base64 alphabet of RFC 4648.
inline constexpr std::string_view kBase64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
