/*
 * A small list searched from front to back and compared by full text, with new entries put at the
 * back.
 */
#include "message/EncodedTextCache.h"

const TEncodedText* TEncodedTextCache::Find(const std::string& text, const std::string& charset, bool base64) const {
  for (const TEntry& entry : entries_) {
    if (entry.base64 == base64 && entry.charset == charset && entry.text == text) return &entry.encoded;
  }
  return nullptr;
}

const TEncodedText& TEncodedTextCache::Keep(std::string text, std::string charset, bool base64, TEncodedText encoded) {
  // The front entry is the oldest. References handed out earlier may not survive this erase or the
  // push_back.
  if (entries_.size() == kEntries) entries_.erase(entries_.begin());
  entries_.push_back(TEntry{std::move(text), std::move(charset), base64, std::move(encoded)});
  return entries_.back().encoded;
}
