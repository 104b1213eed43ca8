#pragma once
// A listening TCP socket on 127.0.0.1 at a port the system chooses (for a browser's redirect),
// with a wake-up that another thread triggers to end a wait at once. It only carries out: how
// long to wait, how many connections to keep and what to answer are the caller's.
// Errors are errno values, 0 is success.
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/StreamSocket.h"

// What a wait found; nothing set when the time passed (or a signal came).
struct TListenerEvents {
  bool woken = false;          // Wake() was called
  bool incoming = false;       // a connection waits for Accept()
  std::vector<bool> readable;  // per connection handed to Wait(): bytes or a close to read
};

class TLoopbackListener {
 public:
  // Creates the wake-up, so that Wake() works from the start.
  TLoopbackListener();
  ~TLoopbackListener();
  TLoopbackListener(const TLoopbackListener&) = delete;
  TLoopbackListener& operator=(const TLoopbackListener&) = delete;

  // Listens with room for `backlog` connections not yet accepted; an open listener is closed first.
  int Open(int backlog);
  bool IsOpen() const;
  void Close();
  // The port the system chose; 0 while closed.
  uint16_t Port() const { return port_; }

  // Waits until Wake() was called, a connection arrives, one of `connections` can be read, or
  // `until` passes.
  TListenerEvents Wait(const std::vector<const TStreamSocket*>& connections,
                       std::chrono::steady_clock::time_point until);
  // Takes the next arrived connection (not inherited by programs started later).
  int Accept(TStreamSocket& connection);
  // Makes the current and every later Wait() return woken. Safe from any thread while the object lives.
  void Wake();

 private:
  struct TState;  // the system's handles
  std::unique_ptr<TState> state_;
  uint16_t port_ = 0;
};
