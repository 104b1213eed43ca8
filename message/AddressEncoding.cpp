/*
 * EncodeAddressList puts every item through EncodeAddressItem, so single addresses and lists get
 * the same treatment. Only the display name is blanked, quoted or encoded; the address goes out as
 * it stands.
 */
#include "message/AddressEncoding.h"

#include <algorithm>

#include "coders/HeaderWords.h"
#include "message/HeaderSafety.h"

namespace {
constexpr std::string_view kNameSpecials = "()[]<>:;.,@\\\"";
}

std::string EncodeAddressItem(TVqEMailAddressItem& item, const THeaderEncoding& encoding,
                              bool useAddressForMissingName) {
  if (useAddressForMissingName && item.Name.empty()) item.Name = item.Address;
  if (item.Name.empty()) return item.Address;
  std::string name = HeaderSafeText(item.Name);
  // Tested after HeaderSafeText, so a line end in the name is already a blank and does not force
  // encoding. A TAB (9) survives that step and does, as does every byte from 128 up, such as those
  // of a UTF-8 umlaut.
  bool printable = std::all_of(name.begin(), name.end(), [](char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 32 && u <= 126;
  });
  std::string nameText = printable ? '"' + EscapeQuotedValue(name) + '"'
                                   : EncodeHeaderWords(name, kNameSpecials, encoding.letter, encoding.charset);
  return nameText + " <" + item.Address + '>';
}

std::string EncodeAddressList(TVqEMailAddressList& list, const THeaderEncoding& encoding,
                              bool useAddressForMissingName) {
  std::string result;
  for (size_t i = 0; i < list.Count(); ++i) {
    if (i > 0) result += ", ";
    result += EncodeAddressItem(list[i], encoding, useAddressForMissingName);
  }
  return result;
}
