#pragma once
// Address items as they stand in a header: the display name quoted, or encoded when it
// holds other than printable ASCII, and the address in angle brackets.
#include <string>
#include <string_view>

#include "coders/HeaderEncodingChoice.h"
#include "message/VqEMailAddress.h"

// With useAddressForMissingName, an item without a name gets its address as name (the
// item itself changes).
std::string EncodeAddressItem(TVqEMailAddressItem& item, const THeaderEncoding& encoding,
                              bool useAddressForMissingName = false);
// The items joined by ", "; an empty list gives the empty text.
std::string EncodeAddressList(TVqEMailAddressList& list, const THeaderEncoding& encoding,
                              bool useAddressForMissingName = false);
