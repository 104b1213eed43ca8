/*
 * Finds accounts by name with a linear scan, so duplicates resolve to the earliest.
 */
#include "accounts/Account.h"

#include "platform/AsciiText.h"

int AccountIndexOf(const TAccountTable& accounts, const std::string& name) {
  for (size_t i = 0; i < accounts.size(); ++i) {
    if (SameTextAscii(accounts[i].Accountname, name)) return static_cast<int>(i);
  }
  return -1;
}
