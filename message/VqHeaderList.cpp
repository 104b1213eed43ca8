/*
 * Keeps a header as physical lines and reads or replaces single headers by name. Reading finds the
 * first matching line and joins its continuation lines into one value; writing removes those lines
 * and puts newly folded ones in their place. Parameter changes go through both: the joined value
 * is edited and then stored as a complete header.
 */
#include "message/VqHeaderList.h"

#include "message/HeaderFolding.h"
#include "platform/AsciiText.h"

namespace {

bool IsContinuation(const std::string& line) { return !line.empty() && (line[0] == ' ' || line[0] == '\t'); }

std::string_view LineName(std::string_view line) {
  // A line without a colon has an empty name, so a search for a real header name passes it by.
  size_t colon = line.find(':');
  return colon == std::string_view::npos ? std::string_view() : line.substr(0, colon);
}

// The physical lines of "name: value". A piece that would not continue the header (an
// empty one, or one that starts without a blank) could end the header or start a new
// one, so empty pieces are dropped and the others are made continuation lines.
std::vector<std::string> StoredLines(std::string_view name, std::string_view value, size_t width) {
  std::string line;
  line.reserve(name.size() + 2 + value.size());
  line.append(name).append(": ").append(value);
  // A width of 0 means no folding, so the limit is set one above the line's own length.
  std::vector<std::string> pieces = FoldLine(line, width == 0 ? line.size() + 1 : width);
  std::vector<std::string> stored;
  stored.reserve(pieces.size());
  for (std::string& piece : pieces) {
    if (!stored.empty()) {
      if (piece.empty()) continue;
      if (piece[0] != ' ' && piece[0] != '\t') piece.insert(piece.begin(), ' ');
    }
    stored.push_back(std::move(piece));
  }
  return stored;
}

}  // namespace

TVqHeaderList::TVqHeaderList(TVqHeaderQuotingType style)
    : style_(style), foldWidth_(style == TVqHeaderQuotingType::QuoteHTTP ? 0 : kHeaderFoldWidth) {}

void TVqHeaderList::AddStrings(const TVqHeaderList& other) {
  // other must be a different list, since a vector cannot insert a range of its own elements.
  lines_.insert(lines_.end(), other.lines_.begin(), other.lines_.end());
}

int TVqHeaderList::FindHeader(std::string_view name) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (SameTextAscii(LineName(lines_[i]), name)) return static_cast<int>(i);
  }
  return -1;
}

size_t TVqHeaderList::EndOfHeader(size_t index) const {
  size_t end = index + 1;
  while (end < lines_.size() && IsContinuation(lines_[end])) ++end;
  return end;
}

std::string TVqHeaderList::GetHeaderValue(std::string_view name) const {
  int index = FindHeader(name);
  if (index < 0) return {};
  const std::string& line = lines_[index];
  std::string value(TrimLeftView(std::string_view(line).substr(line.find(':') + 1)));
  size_t end = EndOfHeader(index);
  for (size_t i = index + 1; i < end; ++i) {
    // Blanks at the fold are trimmed on both sides before one space is added, so "a; " followed by
    // a tab and "b" reads as "a; b".
    value.resize(TrimRightView(value).size());
    value += ' ';
    value += TrimView(lines_[i]);
  }
  value.resize(TrimRightView(value).size());
  return value;
}

void TVqHeaderList::SetHeaderValue(std::string_view name, std::string_view value) {
  int found = FindHeader(name);
  auto first = lines_.begin() + (found < 0 ? lines_.size() : found);
  // Every line of the old header goes, or leftover continuation lines would attach to the header
  // before it. erase returns the position that followed, which keeps the header's place in the
  // order. value must not be a view into the erased lines.
  if (found >= 0) first = lines_.erase(first, lines_.begin() + EndOfHeader(found));
  if (value.empty()) return;
  std::vector<std::string> stored = StoredLines(name, value, foldWidth_);
  lines_.insert(first, std::make_move_iterator(stored.begin()), std::make_move_iterator(stored.end()));
}

// RFC 822 and MIME styles switch according to the header: the two content headers get MIME
// quoting, others RFC 822. Any other style, such as HTTP, applies to all headers unchanged.
TVqHeaderQuotingType TVqHeaderList::ParamStyleFor(std::string_view name) const {
  bool contentHeader = SameTextAscii(name, "Content-Type") || SameTextAscii(name, "Content-Disposition");
  if (style_ == TVqHeaderQuotingType::QuoteRFC822 && contentHeader) return TVqHeaderQuotingType::QuoteMIME;
  if (style_ == TVqHeaderQuotingType::QuoteMIME && !contentHeader) return TVqHeaderQuotingType::QuoteRFC822;
  return style_;
}

std::string TVqHeaderList::GetHeaderParam(std::string_view name, std::string_view parameter) const {
  return HeaderParamValue(GetHeaderValue(name), parameter, ParamStyleFor(name));
}

void TVqHeaderList::SetHeaderParam(std::string_view name, std::string_view parameter, std::string_view value) {
  SetHeaderValue(name, ReplaceParam(GetHeaderValue(name), parameter, value, ParamStyleFor(name)));
}
