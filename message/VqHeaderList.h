#pragma once
// The header of a message or a part: physical lines in order, a header line
// ("Name: value") possibly followed by continuation lines that begin with a blank.
#include <string>
#include <string_view>
#include <vector>

#include "message/HeaderParams.h"

class TVqHeaderList {
 public:
  explicit TVqHeaderList(TVqHeaderQuotingType style = TVqHeaderQuotingType::QuoteRFC822);

  TVqHeaderQuotingType QuotingStyle() const { return style_; }
  // 0 means no limit (HTTP quoting).
  size_t FoldWidth() const { return foldWidth_; }

  const std::vector<std::string>& Lines() const { return lines_; }
  size_t Count() const { return lines_.size(); }
  const std::string& operator[](size_t index) const { return lines_[index]; }
  bool Empty() const { return lines_.empty(); }
  void Clear() { lines_.clear(); }

  // Raw lines: stored as given, no folding.
  void Add(std::string line) { lines_.push_back(std::move(line)); }
  void Assign(const TVqHeaderList& other) { lines_ = other.lines_; }
  void AddStrings(const TVqHeaderList& other);

  // Index of the first line named `name` (any case), or -1.
  int FindHeader(std::string_view name) const;
  // The value with continuation lines joined by single spaces; empty when missing.
  std::string GetHeaderValue(std::string_view name) const;
  // Replaces the header in place, appends it, or (empty value) deletes it; stored folded.
  void SetHeaderValue(std::string_view name, std::string_view value);
  // The value of one parameter of a header, or empty.
  std::string GetHeaderParam(std::string_view name, std::string_view parameter) const;
  void SetHeaderParam(std::string_view name, std::string_view parameter, std::string_view value);
  // The quoting style used for the parameters of one header.
  TVqHeaderQuotingType ParamStyleFor(std::string_view name) const;

 private:
  // One past the last continuation line of the header line at index.
  size_t EndOfHeader(size_t index) const;

  TVqHeaderQuotingType style_;
  size_t foldWidth_;
  std::vector<std::string> lines_;
};
