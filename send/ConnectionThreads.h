#pragma once
// The threads of a parallel run: one per connection, while the run's thread serves the
// windows for them.
#include <functional>

#include "send/RelayedInterface.h"

// Runs work(1) … work(count) at once, each on a thread of its own, and meanwhile serves relay
// on the calling thread through ui. A thread that ends with an exception calls stopOthers
// (so that the other connections stop after their mail in flight); the first such exception
// is thrown again once every thread has ended.
void RunConnectionThreads(int count, const std::function<void(int number)>& work, TRelayedInterface& relay,
                          TUserInterface& ui, const std::function<void()>& stopOthers);
