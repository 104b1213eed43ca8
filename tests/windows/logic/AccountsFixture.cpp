/*
 * Hands a worker's actions to the test's thread through a locked queue, and opens and closes the
 * accounts dialog around each test.
 */
#include "tests/windows/logic/AccountsFixture.h"

#include <chrono>
#include <cstdlib>

void TFakeOAuthView::PostToWindowThread(std::function<void()> action) {
  std::lock_guard lock(mutex_);
  actions_.push_back(std::move(action));
  posted_.notify_all();
}

bool TFakeOAuthView::RunPosted() {
  std::function<void()> action;
  {
    std::unique_lock lock(mutex_);
    if (!posted_.wait_for(lock, std::chrono::seconds(60), [this] { return !actions_.empty(); })) return false;
    action = std::move(actions_.front());
    actions_.pop_front();
  }
  // Runs with mutex_ released, so an action may post another one without deadlocking on the queue.
  action();
  return true;
}

void TAccountsTest::SetUp() {
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  TLogicTest::SetUp();
  UseAccounts({"Office", "Home"});
  oauth.FormCreate();
  dialog.FormCreate();
  dialog.FormShow();
}

void TAccountsTest::TearDown() {
  if (dialog.EditMode()) view.Press(dialog, TAccountsControl::cmdCancel);
  oauth.Hidden();
  TLogicTest::TearDown();
}
