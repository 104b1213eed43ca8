#pragma once
// A byte queue: appended at the end, consumed from the front. Consumed bytes are
// dropped from storage in 2048-byte steps so long transfers do not keep them.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/VqException.h"

VQ_DECLARE_EXCEPTION(EVqNotEnoughDataInBuffer, EVqException);
VQ_DECLARE_EXCEPTION(EVqTooMuchDataInBuffer, EVqException);
VQ_DECLARE_EXCEPTION(EVqFailedToBuffer, EVqException);

class TVqBuffer {
 public:
  // Told the number of bytes every extraction removes.
  using TExtractEvent = std::function<void(int64_t count)>;

  int32_t Size() const { return static_cast<int32_t>(data_.size() - head_); }
  bool Empty() const { return Size() == 0; }
  std::string_view View() const { return std::string_view(data_).substr(head_); }

  void Append(std::string_view bytes);
  // Removes and returns the first count bytes; -1 takes everything.
  std::string Extract(int32_t count = -1);
  void Clear();
  // Offset of terminator at or after start, or -1.
  int32_t IndexOf(std::string_view terminator, int32_t start = 0) const;

  TExtractEvent OnExtract;

 private:
  void Compact();

  std::string data_;
  size_t head_ = 0;  // bytes already consumed at the front of data_
};
