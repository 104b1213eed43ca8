#include "platform/TerminationSignal.h"

#include <windows.h>

#include <atomic>

// Windows has no SIGINT or SIGTERM: Ctrl+C stands for SIGINT, and Ctrl+Break, closing the
// console window, logging off and shutting down stand for SIGTERM. The system calls the
// handler on a thread of its own.
namespace {

enum class TReceived { None, Interrupt, Terminate };
std::atomic<TReceived> received{TReceived::None};

BOOL WINAPI OnConsoleEvent(DWORD event) {
  const TReceived kind = event == CTRL_C_EVENT ? TReceived::Interrupt : TReceived::Terminate;
  TReceived none = TReceived::None;
  // FALSE on the second event hands it to the default handler, which ends the process.
  return received.compare_exchange_strong(none, kind) ? TRUE : FALSE;
}

}  // namespace

void CatchTerminationSignals() { ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

bool TerminationRequested() { return received.load() != TReceived::None; }

std::string TerminationSignalName() {
  switch (received.load()) {
    case TReceived::Interrupt: return "SIGINT";
    case TReceived::Terminate: return "SIGTERM";
    default: return {};
  }
}
