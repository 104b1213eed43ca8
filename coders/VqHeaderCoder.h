#pragma once
// Header coders: turn UTF-8 text into the bytes of a named charset and back, for encoded
// header words. The registry asks the coders from the last registered to the first.
#include <memory>
#include <string>
#include <string_view>

class TVqHeaderCoder {
 public:
  virtual ~TVqHeaderCoder() = default;
  // Bytes of the charset into UTF-8 text.
  virtual std::string Decode(std::string_view charset, std::string_view bytes) const;
  // UTF-8 text into bytes of the charset. A character the charset cannot hold becomes '?'
  // and sets *lost (when given).
  virtual std::string Encode(std::string_view charset, std::string_view text, bool* lost) const;
  virtual bool CanHandle(std::string_view charset) const;
};

// Names beginning with "ISO" (but not ISO-2022-JP), "WINDOWS", "KOI8" or "GB2312", and
// "US-ASCII": converted under their own name.
class TVqHeaderCoderPlain final : public TVqHeaderCoder {
 public:
  std::string Decode(std::string_view charset, std::string_view bytes) const override;
  std::string Encode(std::string_view charset, std::string_view text, bool* lost) const override;
  bool CanHandle(std::string_view charset) const override;
};

// Every name: converted through the code page of the charset table; a name without a code
// page goes to iconv as it is, and one iconv does not know either is taken as ISO-8859-1.
class TVqHeaderCoderCodePage final : public TVqHeaderCoder {
 public:
  std::string Decode(std::string_view charset, std::string_view bytes) const override;
  std::string Encode(std::string_view charset, std::string_view text, bool* lost) const override;
  bool CanHandle(std::string_view charset) const override;
};

class TVqHeaderCoderList {
 public:
  // Appends the coder unless one of the same class is registered already.
  static void Register(std::unique_ptr<TVqHeaderCoder> coder);
  // The built-in coders are registered before the first use.
  static const TVqHeaderCoder& Find(std::string_view charset);
};

const TVqHeaderCoder& FindHeaderCoder(std::string_view charset);
// The bytes of the text in the charset; *lost tells that a character had no place in it.
std::string HeaderTextToBytes(std::string_view charset, std::string_view text, bool* lost = nullptr);
// Bytes of the charset as UTF-8 text.
std::string HeaderBytesToText(std::string_view charset, std::string_view bytes);
