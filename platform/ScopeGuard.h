#pragma once
// Undo steps tied to a scope: one line instead of a catch-all that undoes and rethrows.
#include <exception>
#include <utility>

// Runs the undo step when the scope ends, by return or by exception. The step must not
// throw (it runs during unwinding, and on a normal return a destructor cannot report).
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

// Runs the undo step only when the scope is left by an exception, such as closing a
// connection whose set-up failed. The exception that left the scope is the one the caller
// sees: should the undo step throw as well, its exception is swallowed.
template <class Undo>
class TScopeFailureGuard {
 public:
  explicit TScopeFailureGuard(Undo undo) : undo_(std::move(undo)), exceptionsAtStart_(std::uncaught_exceptions()) {}
  ~TScopeFailureGuard() {
    // Counted, not just tested: the guard may itself live in a destructor that runs during
    // an earlier unwinding.
    if (std::uncaught_exceptions() <= exceptionsAtStart_) return;
    try {
      undo_();
    } catch (...) {
    }
  }
  TScopeFailureGuard(const TScopeFailureGuard&) = delete;
  TScopeFailureGuard& operator=(const TScopeFailureGuard&) = delete;

 private:
  Undo undo_;
  int exceptionsAtStart_;
};
