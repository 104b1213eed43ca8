/*
 * Keeps the unread bytes as the tail of one string, starting at head_. Appending adds at the end;
 * extracting moves head_ forward and then lets Compact drop the consumed front. Search offsets
 * count from the first unread byte, so they can serve directly as extraction counts.
 */
#include "smtp/connection/VqBuffer.h"

#include <limits>

namespace {
constexpr size_t kGrowStep = 2048;
}

void TVqBuffer::Append(std::string_view bytes) {
  // Keeps Size() within int32_t: with 10 bytes unread, at most 2147483637 more fit.
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max() - Size()))
    throw EVqTooMuchDataInBuffer("Too much data in buffer.");
  size_t needed = data_.size() + bytes.size();
  if (needed > data_.capacity()) data_.reserve(needed + kGrowStep);
  data_.append(bytes);
}

std::string TVqBuffer::Extract(int32_t count) {
  if (count < 0) count = Size();
  if (count > Size())
    throw EVqNotEnoughDataInBuffer("Not enough data in buffer. (" + std::to_string(count) + "/" +
                                   std::to_string(Size()) + ")");
  std::string bytes = data_.substr(head_, static_cast<size_t>(count));
  head_ += static_cast<size_t>(count);
  Compact();
  if (OnExtract && count > 0) OnExtract(count);
  return bytes;
}

void TVqBuffer::Clear() {
  data_.clear();
  head_ = 0;
}

int32_t TVqBuffer::IndexOf(std::string_view terminator, int32_t start) const {
  if (terminator.empty()) throw EVqFailedToBuffer("Buffer terminator must be specified.");
  if (start < 0 || start > Size()) throw EVqFailedToBuffer("Buffer start position is invalid.");
  size_t pos = View().find(terminator, static_cast<size_t>(start));
  return pos == std::string_view::npos ? -1 : static_cast<int32_t>(pos);
}

void TVqBuffer::Compact() {
  if (head_ == data_.size()) {
    Clear();
  } else if (head_ > kGrowStep) {
    // At 2048 consumed bytes the front stays, at 2049 it goes, so small reads don't each shift the
    // rest.
    data_.erase(0, head_);
    head_ = 0;
  }
}
