/*
 * Computes an MD4 digest by passing 64-byte blocks through three rounds of 16 steps over four
 * 32-bit words. VqMD4 reads the whole blocks straight from the input, then sends a padded copy of
 * the remainder through the same transform. The state carries over from block to block, so the
 * blocks must be processed in order.
 */
#include "sasl/VqMD4.h"

#include <array>
#include <cstdint>

namespace {

// The count must lie in 1..31, since shifting a 32-bit value by 32 is undefined; the shift tables
// below hold 3 to 19.
uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
// Bit by bit, F takes y where x is 1 and z where x is 0, G is the majority of the three, and H is
// their parity.
uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (x & z) | (y & z); }
uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }

void TransformBlock(std::array<uint32_t, 4>& state, const unsigned char* block) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) {
    // Built byte by byte, so neither the host's byte order nor the block's alignment matters: the
    // bytes 01 02 03 04 give 0x04030201.
    x[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 | uint32_t(block[4 * i + 2]) << 16 |
           uint32_t(block[4 * i + 3]) << 24;
  }
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

  // Round 1: words in order, shifts 3 7 11 19.
  static constexpr int kShift1[4] = {3, 7, 11, 19};
  for (int i = 0; i < 16; ++i) {
    uint32_t t = a + F(b, c, d) + x[i];
    // The four words change places at every step, so one formula serves all 16. The assignments
    // must run in this order, each value being copied before it is overwritten.
    a = d, d = c, c = b, b = RotateLeft(t, kShift1[i % 4]);
  }
  // Round 2: words by column, shifts 3 5 9 13.
  static constexpr int kOrder2[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
  static constexpr int kShift2[4] = {3, 5, 9, 13};
  for (int i = 0; i < 16; ++i) {
    uint32_t t = a + G(b, c, d) + x[kOrder2[i]] + 0x5A827999u;
    a = d, d = c, c = b, b = RotateLeft(t, kShift2[i % 4]);
  }
  // Round 3: words in bit-reversed order, shifts 3 9 11 15.
  static constexpr int kOrder3[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
  static constexpr int kShift3[4] = {3, 9, 11, 15};
  for (int i = 0; i < 16; ++i) {
    uint32_t t = a + H(b, c, d) + x[kOrder3[i]] + 0x6ED9EBA1u;
    a = d, d = c, c = b, b = RotateLeft(t, kShift3[i % 4]);
  }

  // Adding the block's result to the state it started from chains the blocks; the sums wrap modulo
  // 2^32.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

std::string VqMD4(std::string_view bytes) {
  std::array<uint32_t, 4> state = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};

  // For 150 bytes, whole is 128 and the last 22 bytes go into the tail.
  size_t whole = bytes.size() - bytes.size() % 64;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t offset = 0; offset < whole; offset += 64) TransformBlock(state, data + offset);

  // Padding: 0x80, zeros up to 56 mod 64, then the bit length little-endian.
  std::string tail(bytes.substr(whole));
  // The marker byte is added even when the remainder is empty. A remainder of 55 bytes still fits
  // one block, while 56 become 57 with the marker, are filled up to 120 and make two blocks with
  // the length.
  tail.push_back('\x80');
  while (tail.size() % 64 != 56) tail.push_back('\0');
  uint64_t bitLength = uint64_t(bytes.size()) * 8;
  for (int i = 0; i < 8; ++i) tail.push_back(char(bitLength >> (8 * i)));
  for (size_t offset = 0; offset < tail.size(); offset += 64) {
    TransformBlock(state, reinterpret_cast<const unsigned char*>(tail.data()) + offset);
  }

  std::string digest;
  for (uint32_t word : state) {
    for (int i = 0; i < 4; ++i) digest.push_back(char(word >> (8 * i)));
  }
  return digest;
}
