#pragma once
// The start-up information for CreateProcessW (with bInheritHandles TRUE and
// EXTENDED_STARTUPINFO_PRESENT) that hands the new process its three standard handles and no
// other inheritable handle of this process: a program started from another thread at the same
// moment must not receive this one's pipe ends, or the pipe stays open until both have ended.
#include <windows.h>

#include <vector>

class TChildStartup {
 public:
  TChildStartup(HANDLE input, HANDLE output, HANDLE error);
  ~TChildStartup();
  TChildStartup(const TChildStartup&) = delete;
  TChildStartup& operator=(const TChildStartup&) = delete;

  // False when the system could not make the list of handles.
  bool Ready() const { return ready_; }
  STARTUPINFOW* Info() { return &startup_.StartupInfo; }

 private:
  std::vector<HANDLE> handles_;  // each once: the list refuses a handle named twice
  std::vector<char> list_;
  STARTUPINFOEXW startup_{};
  bool listMade_ = false;
  bool ready_ = false;
};
