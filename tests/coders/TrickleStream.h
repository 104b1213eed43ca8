#pragma once
// A memory source that hands out at most a few bytes per read, like a slow pipe: shows
// whether an encoder keeps its state across reads.
#include <algorithm>

#include "platform/VqStream.h"

class TTrickleStream final : public TVqStream {
 public:
  TTrickleStream(std::string bytes, size_t step) : inner_(std::move(bytes)), step_(step) {}
  size_t Read(void* buffer, size_t count) override { return inner_.Read(buffer, std::min(count, step_)); }
  void Write(const void* buffer, size_t count) override { inner_.Write(buffer, count); }
  int64_t Position() const override { return inner_.Position(); }
  void SetPosition(int64_t position) override { inner_.SetPosition(position); }
  int64_t Size() const override { return inner_.Size(); }

 private:
  TVqMemoryStream inner_;
  size_t step_;
};
