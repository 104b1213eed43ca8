/*
 * Holds one process-wide pointer, not owned, which must be set before UserInterface() is called.
 */
#include "platform/UserInterface.h"

#include <stdexcept>

namespace {
TUserInterface* current = nullptr;
}

TUserInterface& UserInterface() {
  if (current == nullptr) throw std::logic_error("no user interface installed");
  return *current;
}

void SetUI(TUserInterface* ui) { current = ui; }
