#pragma once
// The door to libvelquint-keyring.so, the module that holds the program's use of libsecret and
// GLib (OptionalLibrary.h says why it is a module). Its functions are SystemKeyring.h's, and
// the program asks them only once it knows there is a session bus.
#include <string>

#include "platform/SystemKeyring.h"

struct TKeyringModule {
  TKeyringState (*ask)(const std::string& busAddress);
  TKeyringRead (*read)(const TKeyringKey& key);
  TKeyringCall (*store)(const TKeyringKey& key, const std::string& label, const std::string& secret);
  TKeyringCall (*remove)(const TKeyringKey& key);
};

// The module's one exported symbol.
extern "C" const TKeyringModule VqKeyringModule;
constexpr const char* kKeyringModuleTable = "VqKeyringModule";
