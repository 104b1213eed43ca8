#pragma once
// Everything one run of the program works on: the INI file and its accounts, the settings
// read from it, the request and the run's flags. Start-up makes it once, from the INI file
// and the parameters, and hands it explicitly to the send run and the windows; nothing of
// it lives in a global.
#include <cstdint>
#include <string>

#include "accounts/AccountStore.h"
#include "run/RunState.h"
#include "send/DeliverySettings.h"

struct TRunContext {
  TAccountStore store;         // the INI file and its accounts
  int32_t readTimeout = 3000;  // milliseconds, for connecting and every read ([SETTINGS] ReadTimeOut)
  TDeliverySettings delivery;  // [SETTINGS] and the delivery parameters
  std::string versionText;     // "Version " + the four-part file version
  TRunFlags flags;
  TMailRequest request;
  int64_t mailSize = 0;  // bytes of the composed message, 0 when unknown

  const std::string& IniPath() const { return store.iniPath; }
  // The selected account, or null when none (or one outside the table) is selected.
  const TMailAccount* SelectedAccount() const {
    const int index = request.accountIndex;
    return index >= 0 && index < static_cast<int>(store.accounts.size()) ? &store.accounts[static_cast<size_t>(index)]
                                                                         : nullptr;
  }
};
