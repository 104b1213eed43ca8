#include "windows/logic/Guarded.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "app/FrontEnd.h"
#include "platform/UserInterface.h"

namespace {

// The front end knows the run; without one there is no batch run to end.
bool BatchRun() {
  try {
    const auto* frontEnd = dynamic_cast<const TFrontEnd*>(&UserInterface());
    return frontEnd != nullptr && frontEnd->BatchRun();
  } catch (const std::logic_error&) {
    return false;  // no user interface installed
  }
}

}  // namespace

void ReportUnexpectedError(const std::string& text) {
  if (BatchRun()) {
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
