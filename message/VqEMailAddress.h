#pragma once
// E-mail addresses: one item ("Name <user@domain>") and an ordered list of them, each
// parsed from and formatted to its display text.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TVqEMailAddressItem {
 public:
  TVqEMailAddressItem() = default;
  TVqEMailAddressItem(std::string address, std::string name) : Address(std::move(address)), Name(std::move(name)) {}

  std::string Address;
  std::string Name;

  // The whole address in display form; setting it parses the text.
  std::string Text() const;
  void SetText(std::string_view text);
  // The address alone in display form, in angle brackets when there is a name.
  std::string AddressForm() const;
  // Address split at its last at sign.
  std::string User() const;
  std::string Domain() const;
};

// How a list text ended: a quoted section or a comment left open takes the rest of the
// text into one item, which may yield no address at all.
enum class TAddressTextEnd { Closed, OpenQuote, OpenComment };

class TVqEMailAddressList {
 public:
  size_t Count() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }
  TVqEMailAddressItem& operator[](size_t index) { return items_[index]; }
  const TVqEMailAddressItem& operator[](size_t index) const { return items_[index]; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  TVqEMailAddressItem& Add() { return items_.emplace_back(); }
  void Delete(size_t index) { items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index)); }
  void Clear() { items_.clear(); }

  // The items' texts joined by ", "; setting it parses a list (groups, comments, quotes)
  // and tells whether the text left a quote or a comment open.
  std::string AddressesText() const;
  TAddressTextEnd SetAddressesText(std::string_view text);

 private:
  std::vector<TVqEMailAddressItem> items_;
};
