#include "coders/HeaderWords.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "coders/VqCoderMIME.h"
#include "coders/VqHeaderCoder.h"
#include "platform/HexText.h"
#include "platform/Utf8.h"

namespace {

constexpr size_t kMaxEncodedWord = 75;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

// ---- writing ----

bool IsPrintableAscii(std::string_view text) {
  for (char c : text) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

// Whether the charset writes printable ASCII as the same bytes (true of all but a few, such
// as UTF-16 or UTF-7); remembered per charset, as it is asked for every value.
bool KeepsAsciiUnchanged(std::string_view charset) {
  static const std::string probe = [] {
    std::string all;
    for (char c = 0x20; c < 0x7F; ++c) all += c;
    return all;
  }();
  thread_local std::map<std::string, bool, std::less<>> known;
  auto found = known.find(charset);
  if (found == known.end()) {
    found = known.emplace(std::string(charset), HeaderTextToBytes(charset, probe) == probe).first;
  }
  return found->second;
}

class TRunWriter {
 public:
  TRunWriter(std::string_view specials, char letter, std::string_view charset)
      : specials_(specials),
        letterB_(letter == 'B' || letter == 'b'),
        charset_(charset),
        prefix_("=?" + std::string(charset) + "?" + letter + "?") {}

  // Cuts the run between characters, never inside one, so that each encoded word decodes by
  // itself (a stateful charset starts and ends every word in its initial state). Each word
  // takes as many characters as fit; the length only grows with more characters, so the cut
  // is found by halving rather than by trying every character.
  void Write(std::string_view run, std::string& out) const {
    std::vector<size_t> starts;  // byte offset of every character, then the run's end
    for (size_t pos = 0; pos < run.size(); NextCodePoint(run, pos)) starts.push_back(pos);
    const size_t characters = starts.size();
    starts.push_back(run.size());

    auto encode = [&](size_t from, size_t to) {
      return EncodedText(HeaderTextToBytes(charset_, run.substr(starts[from], starts[to] - starts[from])));
    };
    auto fits = [&](const std::string& text) { return prefix_.size() + text.size() + 2 <= kMaxEncodedWord; };
    // Every character takes at least one byte, and every byte at least one character of the
    // encoded text, so more characters than a word has room for cannot fit: such a stretch
    // is refused unconverted. This keeps the work per word bounded by the word rather than
    // by the rest of the run, which made long runs take quadratic time.
    const size_t room = kMaxEncodedWord - std::min(kMaxEncodedWord, prefix_.size() + 2);
    auto encodeIfFits = [&](size_t from, size_t to) -> std::optional<std::string> {
      if (to - from > room) return std::nullopt;
      std::string text = encode(from, to);
      if (!fits(text)) return std::nullopt;
      return text;
    };

    for (size_t first = 0; first < characters;) {
      size_t last = characters;
      std::optional<std::string> whole = encodeIfFits(first, last);
      std::string text;
      if (whole) {
        text = std::move(*whole);
      } else {
        // A single character goes into a word of its own even when it is too long for one.
        size_t fitting = first + 1;
        text = encode(first, fitting);
        for (size_t tooMany = last; fits(text) && tooMany - fitting > 1;) {
          size_t middle = fitting + (tooMany - fitting) / 2;
          std::optional<std::string> candidate = encodeIfFits(first, middle);
          if (candidate) {
            fitting = middle;
            text = std::move(*candidate);
          } else {
            tooMany = middle;
          }
        }
        last = fitting;
      }
      if (first > 0) out += "\r\n ";
      out += prefix_;
      out += text;
      out += "?=";
      first = last;
    }
  }

 private:
  std::string EncodedText(const std::string& bytes) const {
    std::string text;
    if (letterB_) {
      static const TVqEncoderMIME base64;
      text.resize(TVqEncoder3to4::EncodedLength(bytes.size()));
      base64.EncodeBlock(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), text.data());
      return text;
    }
    for (unsigned char b : bytes) {
      bool literal = b >= 0x21 && b <= 0x7E && b != '=' && b != '?' && b != '_' &&
                     specials_.find(static_cast<char>(b)) == std::string_view::npos;
      if (b == ' ') {
        text += '_';
      } else if (literal) {
        text += static_cast<char>(b);
      } else {
        const char byte = static_cast<char>(b);
        text += '=' + HexText(std::string_view(&byte, 1), THexLetters::Upper);
      }
    }
    return text;
  }

  std::string_view specials_;
  bool letterB_;
  std::string_view charset_;
  std::string prefix_;
};

// ---- recognising ----

struct TEncodedWord {
  size_t start;  // of "=?"
  size_t end;    // after "?="
  std::string_view charset;
  std::string_view letter;
  std::string_view text;
};

// The first encoded word of text[from, stretchEnd), all four delimiters inside the stretch.
std::optional<TEncodedWord> FindEncodedWord(std::string_view text, size_t from, size_t stretchEnd) {
  std::string_view stretch = text.substr(0, stretchEnd);
  size_t open = stretch.find("=?", from);
  if (open == std::string_view::npos) return std::nullopt;
  size_t charsetEnd = stretch.find('?', open + 2);
  if (charsetEnd == std::string_view::npos) return std::nullopt;
  size_t letterEnd = stretch.find('?', charsetEnd + 1);
  if (letterEnd == std::string_view::npos) return std::nullopt;
  size_t close = stretch.find("?=", letterEnd + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return TEncodedWord{open, close + 2, stretch.substr(open + 2, charsetEnd - open - 2),
                      stretch.substr(charsetEnd + 1, letterEnd - charsetEnd - 1),
                      stretch.substr(letterEnd + 1, close - letterEnd - 1)};
}

bool IsKnownLetter(std::string_view letter) {
  return letter.size() == 1 && std::string_view("QqBb8").find(letter[0]) != std::string_view::npos;
}

size_t StretchEnd(std::string_view text, size_t from) {
  while (from < text.size() && !IsSpaceOrTab(text[from])) ++from;
  return from;
}

// ---- decoding ----

std::string DecodeQ(std::string_view text) {
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '_') {
      bytes += ' ';
    } else if (text[i] == '=' && i + 2 < text.size()) {
      int high = HexDigitValue(text[i + 1]);
      int low = HexDigitValue(text[i + 2]);
      bytes += high >= 0 && low >= 0 ? static_cast<char>(high * 16 + low) : ' ';
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  return bytes;
}

// Groups of four, characters outside the alphabet counting as 0; decoding ends after the
// first group that ends in the fill character.
std::string DecodeB(std::string_view text) {
  std::string bytes;
  for (size_t i = 0; i + 4 <= text.size(); i += 4) {
    uint32_t group = 0;
    for (size_t k = 0; k < 4; ++k) {
      size_t value = kBase64Alphabet.find(text[i + k]);
      group = (group << 6) | (value == std::string_view::npos ? 0 : static_cast<uint32_t>(value));
    }
    char decoded[3] = {static_cast<char>(group >> 16), static_cast<char>(group >> 8), static_cast<char>(group)};
    if (text[i + 3] != '=') {
      bytes.append(decoded, 3);
      continue;
    }
    bytes.append(decoded, text[i + 2] == '=' ? 1 : 2);
    break;
  }
  return bytes;
}

std::optional<std::string> DecodeWord(const TEncodedWord& word) {
  if (!IsKnownLetter(word.letter)) return std::nullopt;
  std::string bytes;
  switch (word.letter[0]) {
    case 'Q':
    case 'q': bytes = DecodeQ(word.text); break;
    case 'B':
    case 'b': bytes = DecodeB(word.text); break;
    default: bytes = std::string(word.text);
  }
  return HeaderBytesToText(word.charset, bytes);
}

bool OnlyBlanks(std::string_view text) {
  for (char c : text) {
    if (!IsBlank(c)) return false;
  }
  return true;
}

}  // namespace

std::string EncodeHeaderWords(std::string_view value, std::string_view specials, char letter,
                              std::string_view charset) {
  if (value.empty()) return {};
  bool lost = false;
  HeaderTextToBytes(charset, value, &lost);
  if (lost) charset = "UTF-8";
  const bool escapeEquals = ContainsEncodedWord(value);
  const bool asciiUnchanged = KeepsAsciiUnchanged(charset);
  TRunWriter writer(specials, letter, charset);

  std::string out;
  size_t runStart = std::string_view::npos;
  size_t runEnd = 0;
  for (size_t i = 0; i < value.size();) {
    size_t blanks = i;
    while (i < value.size() && IsBlank(value[i])) ++i;
    size_t word = i;
    while (i < value.size() && !IsBlank(value[i])) ++i;

    std::string_view text = value.substr(word, i - word);
    std::string bytes = asciiUnchanged && IsPrintableAscii(text) ? std::string(text) : HeaderTextToBytes(charset, text);
    bool needsEncoding = false;
    for (unsigned char b : bytes) {
      if (b < 0x20 || b > 0x7E || (b == '=' && escapeEquals) ||
          specials.find(static_cast<char>(b)) != std::string_view::npos) {
        needsEncoding = true;
        break;
      }
    }
    if (needsEncoding) {
      if (runStart == std::string_view::npos) {
        out.append(value.substr(blanks, word - blanks));
        runStart = word;
      }
      runEnd = i;
      continue;
    }
    if (runStart != std::string_view::npos) {
      writer.Write(value.substr(runStart, runEnd - runStart), out);
      runStart = std::string_view::npos;
    }
    out.append(value.substr(blanks, word - blanks));
    out += bytes;
  }
  if (runStart != std::string_view::npos) writer.Write(value.substr(runStart, runEnd - runStart), out);
  return out;
}

bool ContainsEncodedWord(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    size_t end = StretchEnd(text, i);
    while (auto word = FindEncodedWord(text, i, end)) {
      if (IsKnownLetter(word->letter)) return true;
      i = word->end;
    }
    i = end + 1;
  }
  return false;
}

std::string DecodeHeaderWords(std::string_view text) {
  std::string out;
  size_t afterLastWord = std::string::npos;  // in out
  for (size_t i = 0; i < text.size();) {
    if (IsSpaceOrTab(text[i])) {
      out += text[i++];
      continue;
    }
    size_t end = StretchEnd(text, i);
    while (auto word = FindEncodedWord(text, i, end)) {
      out.append(text.substr(i, word->start - i));
      if (auto decoded = DecodeWord(*word)) {
        bool joins = afterLastWord != std::string::npos && OnlyBlanks(std::string_view(out).substr(afterLastWord));
        if (joins) out.resize(afterLastWord);
        out += *decoded;
      } else {
        out.append(text.substr(word->start, word->end - word->start));
      }
      afterLastWord = out.size();
      i = word->end;
    }
    out.append(text.substr(i, end - i));
    i = end;
  }
  return out;
}
