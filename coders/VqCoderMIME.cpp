/*
 * Converts between raw bytes and base64 text with lookup tables that the constructors fill and
 * later calls only read. Encoding gathers the entire input first, so padding can occur only at its
 * end, then EncodeBlock takes six bytes at a time, then three, then a padded remainder. Decoding
 * strips blanks, turns each four characters into three bytes and finally removes the bytes that
 * padding stood for.
 */
#include "coders/VqCoderMIME.h"

#include <bit>
#include <cstring>
#include <string>

TVqEncoder3to4::TVqEncoder3to4(std::string_view codingTable, char fillChar) : fillChar_(fillChar) {
  // Copies 64 characters whatever the view's length, so the table passed in must hold at least
  // that many.
  std::memcpy(codingTable_.data(), codingTable.data(), codingTable_.size());
  for (size_t i = 0; i < pairTable_.size(); ++i) {
    // The upper six bits pick the first character: with the base64 alphabet, index 65 splits into
    // 1 and 1 and gives "BB".
    pairTable_[i] = {codingTable_[i >> 6], codingTable_[i & 63]};
  }
}

// Six bytes from one 8-byte load (the two after them must be readable): four 12-bit indices
// give eight characters, stored at once.
void TVqEncoder3to4::EncodeSix(const unsigned char* in, char* out) const {
  uint64_t word;
  std::memcpy(&word, in, 8);
  // The first input byte must be the most significant one, or the shifts below would pick bits out
  // of order.
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  uint64_t chars;
  if constexpr (std::endian::native == std::endian::little) {
    // The shifts cover the top 48 bits and ignore the two extra bytes loaded. The first pair goes
    // into the low bits because a little-endian store writes those first.
    chars = PairAt(word >> 52) | PairAt(word >> 40) << 16 | PairAt(word >> 28) << 32 | PairAt(word >> 16) << 48;
  } else {
    chars = PairAt(word >> 52) << 48 | PairAt(word >> 40) << 32 | PairAt(word >> 28) << 16 | PairAt(word >> 16);
  }
  std::memcpy(out, &chars, 8);
}

size_t TVqEncoder3to4::EncodeBlock(const unsigned char* in, size_t n, char* out) const {
  char* start = out;
  size_t i = 0;
  // The bound is 8 although a step consumes 6, because EncodeSix loads 8 bytes. For 57 bytes, nine
  // steps take 54 and the loop further down takes the last 3.
  if (n == kBytesPerLine) {
    // The usual case, a whole line, with fixed bounds the compiler can unroll.
    for (; i + 8 <= kBytesPerLine; i += 6, out += 8) EncodeSix(in + i, out);
  } else {
    for (; i + 8 <= n; i += 6, out += 8) EncodeSix(in + i, out);
  }
  size_t whole = n - n % 3;
  for (; i < whole; i += 3) {
    uint32_t group = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8) | in[i + 2];
    std::memcpy(out, pairTable_[group >> 12].data(), 2);
    std::memcpy(out + 2, pairTable_[group & 0xFFF].data(), 2);
    out += 4;
  }
  size_t rest = n - whole;
  // One leftover byte gives two characters and two fills, two bytes give three and one. The single
  // byte 0x4D splits into 19 and 16, so it becomes "TQ==".
  if (rest > 0) {
    uint32_t b0 = in[whole];
    uint32_t b1 = rest == 2 ? in[whole + 1] : 0;
    out[0] = codingTable_[b0 >> 2];
    out[1] = codingTable_[((b0 & 3) << 4) | (b1 >> 4)];
    out[2] = rest == 2 ? codingTable_[(b1 & 15) << 2] : fillChar_;
    out[3] = fillChar_;
    out += 4;
  }
  return static_cast<size_t>(out - start);
}

void TVqEncoder3to4::Encode(TVqStream& source, TVqStream& destination, int64_t count) {
  std::string input;
  if (count < 0) {
    input = source.ReadToEnd();
  } else {
    input.resize(static_cast<size_t>(count));
    size_t got = 0;
    // A read may deliver less than asked, so reading goes on until the count is met or a read
    // returns 0.
    while (got < input.size()) {
      size_t n = source.Read(input.data() + got, input.size() - got);
      if (n == 0) break;
      got += n;
    }
    input.resize(got);
  }
  if (input.empty()) return;
  std::string output(EncodedLength(input.size()), '\0');
  EncodeBlock(reinterpret_cast<const unsigned char*>(input.data()), input.size(), output.data());
  destination.Write(output);
}

TVqEncoderMIME::TVqEncoderMIME() : TVqEncoder3to4(kBase64Alphabet, '=') {}

TVqDecoder4to3::TVqDecoder4to3(std::string_view codingTable, char fillChar) : fillChar_(fillChar) {
  for (size_t i = 0; i < 64; ++i) {
    decodingTable_[static_cast<unsigned char>(codingTable[i])] = static_cast<unsigned char>(i);
  }
}

std::string TVqDecoder4to3::DecodeBytes(std::string_view encoded) const {
  std::string chars;
  chars.reserve(encoded.size());
  for (char c : encoded) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') chars += c;
  }
  // Drops up to three leftover characters, so the loop below can read whole groups.
  chars.resize(chars.size() - chars.size() % 4);

  std::string bytes;
  bytes.reserve(chars.size() / 4 * 3);
  for (size_t i = 0; i < chars.size(); i += 4) {
    uint32_t group = 0;
    for (size_t k = 0; k < 4; ++k) {
      group = (group << 6) | decodingTable_[static_cast<unsigned char>(chars[i + k])];
    }
    bytes += static_cast<char>(group >> 16);
    bytes += static_cast<char>(group >> 8);
    bytes += static_cast<char>(group);
  }
  // The '=' fill has no table entry and decoded as 0, so its bytes are surplus: "TQ==" gives 0x4D,
  // 0, 0 and keeps one. Whole groups guarantee that a second-last character exists.
  if (!chars.empty() && chars.back() == fillChar_) {
    bytes.pop_back();
    if (chars[chars.size() - 2] == fillChar_) bytes.pop_back();
  }
  return bytes;
}

TVqDecoderMIME::TVqDecoderMIME() : TVqDecoder4to3(kBase64Alphabet, '=') {}
