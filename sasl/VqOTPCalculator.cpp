#include "sasl/VqOTPCalculator.h"

#include "sasl/VqOTPWords.h"
#include "sasl/VqSASLExceptions.h"

namespace {

uint32_t BigEndianWord(std::string_view bytes, size_t index) {
  uint32_t word = 0;
  for (size_t i = 0; i < 4; ++i) word = word << 8 | static_cast<unsigned char>(bytes[4 * index + i]);
  return word;
}

// Folds a digest to 64 bits and returns them as a byte string in the order RFC 2289 hashes them next.
std::string Fold(TVqHashAlgorithm algorithm, std::string_view digest) {
  std::string folded(8, '\0');
  if (algorithm != TVqHashAlgorithm::SHA1) {
    for (size_t i = 0; i < 8; ++i) folded[i] = char(digest[i] ^ digest[i + 8]);
    return folded;
  }
  // SHA-1: the five words are XOR-ed into two, and each word is laid out least significant byte first.
  uint32_t first = BigEndianWord(digest, 0) ^ BigEndianWord(digest, 2) ^ BigEndianWord(digest, 4);
  uint32_t second = BigEndianWord(digest, 1) ^ BigEndianWord(digest, 3);
  for (size_t i = 0; i < 4; ++i) {
    folded[i] = char(first >> (8 * i));
    folded[4 + i] = char(second >> (8 * i));
  }
  return folded;
}

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

uint64_t TVqOTPCalculator::GenerateKey(TVqHashAlgorithm algorithm, std::string_view seed, std::string_view password,
                                       int64_t count) {
  if (algorithm != TVqHashAlgorithm::SHA1 && VqFIPSModeEnabled()) {
    throw EVqFIPSAlgorithmNotAllowed(std::string("Algorithm ") + VqHashName(algorithm) + " not permitted in FIPS mode");
  }
  if (count < 0 || count > kMaxCount) throw EVqOTPInvalidCount("Invalid OTP count");

  TVqHasher hasher(algorithm);
  std::string key = Fold(algorithm, hasher.Hash(LowerAscii(seed) + std::string(password)));
  for (int64_t i = 0; i < count; ++i) key = Fold(algorithm, hasher.Hash(key));

  uint64_t value = 0;
  for (unsigned char byte : key) value = value << 8 | byte;
  return value;
}

std::string TVqOTPCalculator::ToSixWordFormat(uint64_t key) {
  unsigned checksum = 0;
  for (int shift = 0; shift < 64; shift += 2) checksum += (key >> shift) & 3;

  std::string words;
  for (int i = 0; i < 6; ++i) {
    // Words 1-5 take 11 bits each from the top; the sixth takes the last 9 bits and the checksum.
    unsigned index = i < 5 ? unsigned(key >> (53 - 11 * i)) & 0x7FF : unsigned(key & 0x1FF) << 2 | (checksum & 3);
    if (i > 0) words.push_back(' ');
    words += kOTPWords[index];
  }
  return words;
}

std::string TVqOTPCalculator::GenerateSixWordKey(TVqHashAlgorithm algorithm, std::string_view seed,
                                                 std::string_view password, int64_t count) {
  return ToSixWordFormat(GenerateKey(algorithm, seed, password, count));
}
