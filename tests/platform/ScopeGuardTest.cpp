// Undo steps run when their scope is left, the failure-only kind just on an exception; the
// exception that left the scope is the one the caller sees.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/ScopeGuard.h"

namespace {

TEST(ScopeGuard, FailureGuardUndoesOnlyWhenAnExceptionLeavesTheScope) {
  std::string undone;
  auto run = [&](bool fail) {
    TScopeGuard always([&] { undone += "always "; });
    TScopeFailureGuard onFailure([&] { undone += "failure "; });
    if (fail) throw std::runtime_error("set-up failed");
  };
  run(false);
  EXPECT_EQ(undone, "always ");
  undone.clear();
  EXPECT_THROW(run(true), std::runtime_error);
  EXPECT_EQ(undone, "failure always ");
}

TEST(ScopeGuard, FailureGuardKeepsTheFirstErrorWhenTheUndoStepThrows) {
  try {
    TScopeFailureGuard onFailure([] { throw std::logic_error("undo failed"); });
    throw std::runtime_error("set-up failed");
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "set-up failed");
  }
}

// A guard inside a destructor that runs while another exception unwinds the stack only
// counts exceptions raised after the guard was made.
struct TCleanUpDuringUnwinding {
  std::string& undone;
  bool fail;
  ~TCleanUpDuringUnwinding() {
    try {
      TScopeFailureGuard onFailure([this] { undone += "inner "; });
      if (fail) throw std::runtime_error("clean-up failed");
    } catch (const std::runtime_error&) {
    }
  }
};

TEST(ScopeGuard, FailureGuardInADestructorDuringUnwindingCountsOnlyItsOwnExceptions) {
  for (bool fail : {false, true}) {
    std::string undone;
    try {
      TCleanUpDuringUnwinding cleanUp{undone, fail};
      throw std::logic_error("outer");
    } catch (const std::logic_error&) {
    }
    EXPECT_EQ(undone, fail ? "inner " : "") << fail;
  }
}

}  // namespace
