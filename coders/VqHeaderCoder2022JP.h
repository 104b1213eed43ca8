#pragma once
// ISO-2022-JP (RFC 1468) for Japanese headers. That charset has no half-width katakana, so
// they are widened first, a following (semi-)voiced sound mark joining its letter.
#include <string>
#include <string_view>

#include "coders/VqHeaderCoder.h"

class TVqHeaderCoder2022JP final : public TVqHeaderCoder {
 public:
  std::string Decode(std::string_view charset, std::string_view bytes) const override;
  std::string Encode(std::string_view charset, std::string_view text, bool* lost) const override;
  bool CanHandle(std::string_view charset) const override;
};

// Half-width katakana (U+FF61..U+FF9F) of UTF-8 text replaced by their full-width forms.
std::string WidenHalfWidthKatakana(std::string_view text);
