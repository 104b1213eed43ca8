#include "gui/SlotGuard.h"

#include <cstdio>
#include <cstdlib>

#include "platform/UserInterface.h"
#include "run/RunState.h"

void ReportUnexpectedError(const std::string& text) {
  if (RunFlags.batchMode) {
    std::fprintf(stderr, "Velquint - Fehler: %s\n", text.c_str());
    std::fflush(nullptr);
    // Unwinding from inside an event handler is not possible; end here without running
    // destructors of windows that are still on the stack.
    std::_Exit(1);
  }
  try {
    UserInterface().ShowMessageBox(text, "Velquint - Fehler");
  } catch (...) {
    std::fprintf(stderr, "Velquint - Fehler: %s\n", text.c_str());
  }
}
