#pragma once
// Transfer-encoded text bodies, kept from one writing of a message to the next. A
// per-recipient run writes the same body for every recipient, and twice for each (measured,
// then sent); the encoded bytes depend only on the text, its charset and the encoding, so
// they are looked up by exactly these and made once.
#include <cstddef>
#include <string>
#include <vector>

struct TEncodedText {
  std::string charset;  // of the bytes, which may differ from the charset asked for
  std::string bytes;    // every line ended by CR LF
};

class TEncodedTextCache {
 public:
  // The bytes kept for this text in this charset and encoding, or null.
  const TEncodedText* Find(const std::string& text, const std::string& charset, bool base64) const;
  // Keeps the encoded text and returns it; the oldest entry goes when the cache is full.
  const TEncodedText& Keep(std::string text, std::string charset, bool base64, TEncodedText encoded);

 private:
  struct TEntry {
    std::string text;
    std::string charset;
    bool base64 = false;
    TEncodedText encoded;
  };
  // A message has a text part or two (plain and HTML); a few entries hold them all.
  static constexpr size_t kEntries = 4;
  std::vector<TEntry> entries_;
};
