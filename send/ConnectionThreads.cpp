/*
 * Runs the connections on worker threads while the calling thread serves the windows, counts the
 * ended threads under a mutex and carries the first exception over to the caller.
 */
#include "send/ConnectionThreads.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

void RunConnectionThreads(int count, const std::function<void(int number)>& work, TRelayedInterface& relay,
                          TUserInterface& ui, const std::function<void()>& stopOthers) {
  std::mutex mutex;
  std::condition_variable ended;
  int running = count;
  std::exception_ptr failure;
  {
    // Leaving this block joins the threads; what they capture by reference is declared outside it
    // and outlives them.
    std::vector<std::jthread> threads;
    threads.reserve(static_cast<size_t>(count));
    for (int number = 1; number <= count; ++number) {
      threads.emplace_back([&, number] {
        std::exception_ptr thrown;
        try {
          work(number);
        } catch (...) {
          thrown = std::current_exception();
        }
        // Called before the mutex is taken, so that it does not hold up the other threads'
        // countdown.
        if (thrown) stopOthers();
        const std::lock_guard lock(mutex);
        if (thrown && !failure) failure = thrown;
        --running;
        ended.notify_all();
      });
    }
    // Short steps keep the windows responsive, so that a cancel reaches the connections.
    for (;;) {
      relay.Serve(ui);
      std::unique_lock lock(mutex);
      if (ended.wait_for(lock, std::chrono::milliseconds(50), [&] { return running == 0; })) break;
    }
  }
  // Serves what a thread handed over between the loop's last Serve and its end.
  relay.Serve(ui);
  if (failure) std::rethrow_exception(failure);
}
