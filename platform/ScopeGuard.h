#pragma once
// Runs an undo step when the scope ends, by return or by exception: one line instead of a
// catch-all that undoes and rethrows. The step must not throw (it runs during unwinding).
#include <utility>

template <class Undo>
class TScopeGuard {
 public:
  explicit TScopeGuard(Undo undo) : undo_(std::move(undo)) {}
  ~TScopeGuard() { undo_(); }
  TScopeGuard(const TScopeGuard&) = delete;
  TScopeGuard& operator=(const TScopeGuard&) = delete;

 private:
  Undo undo_;
};
