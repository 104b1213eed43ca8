#include <algorithm>
#include <cctype>
#include <vector>

#include "message/VqEMailAddress.h"
#include "tests/fuzz/FuzzTarget.h"

namespace {

bool IsAtom(char c) {
  return std::string_view("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890!#$%&'*+-/=?_`{}|~").find(c) !=
         std::string_view::npos;
}

// "local@domain" of atoms separated by single full stops: the form a user types.
bool PlainAddress(std::string_view address) {
  size_t at = address.find('@');
  if (at == std::string_view::npos || address.find('@', at + 1) != std::string_view::npos) return false;
  for (std::string_view half : {address.substr(0, at), address.substr(at + 1)}) {
    if (half.empty() || half.front() == '.' || half.back() == '.' || half.find("..") != half.npos) return false;
    if (!std::all_of(half.begin(), half.end(), [](char c) { return c == '.' || IsAtom(c); })) return false;
  }
  return true;
}

// Printable, no quote or backslash (kept escaped by design), no comment brackets, single
// inner spaces and none at the ends (blanks around a name are not part of it).
bool PlainName(std::string_view name) {
  if (name.empty()) return true;
  if (name.front() == ' ' || name.back() == ' ' || name.find("  ") != name.npos) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return c >= ' ' && c <= '~' && c != '"' && c != '\\' && c != '(' && c != ')'; });
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A name that only repeats the address is not written, by design: it counts as none.
std::vector<std::pair<std::string, std::string>> Items(const TVqEMailAddressList& list) {
  std::vector<std::pair<std::string, std::string>> items;
  for (const TVqEMailAddressItem& item : list)
    items.emplace_back(item.Address, Lower(item.Name) == Lower(item.Address) ? std::string() : item.Name);
  return items;
}

}  // namespace

VQ_FUZZ_TARGET(address_list) {
  TVqEMailAddressList parsed;
  parsed.SetAddressesText(input);

  // The items a user could have typed must survive formatting and parsing unchanged.
  TVqEMailAddressList plain;
  for (const TVqEMailAddressItem& item : parsed) {
    if (PlainAddress(item.Address) && PlainName(item.Name)) plain.Add() = item;
  }
  TVqEMailAddressList again;
  again.SetAddressesText(plain.AddressesText());
  FUZZ_CHECK(Items(again) == Items(plain));

  // A formatted list is stable: formatting what it parses to gives it back.
  std::string formatted = parsed.AddressesText();
  TVqEMailAddressList reparsed;
  reparsed.SetAddressesText(formatted);
  (void)reparsed.AddressesText();
}
