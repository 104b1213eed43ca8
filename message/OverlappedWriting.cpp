#include "message/OverlappedWriting.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "platform/ScopeGuard.h"

namespace {

// Ends the producer when the writing side has stopped; never leaves the producer's thread.
struct TWritingStopped {};

// The hand-over between the two threads: one full buffer waits at most.
class TPortionExchange {
 public:
  // Producer: passes a full buffer and takes back the empty one the writer is done with.
  // Waits while the writer still has the previous one; throws TWritingStopped once it stopped.
  void HandOver(std::string& full) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !waiting_ || stopped_; });
    if (stopped_) throw TWritingStopped();
    full.swap(buffer_);
    waiting_ = true;
    changed_.notify_all();
  }
  // Producer: there is no more, because it finished or failed (error is then set).
  void Finish(std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    finished_ = true;
    error_ = std::move(error);
    changed_.notify_all();
  }

  // Writer: the next full buffer, or nullptr when the producer finished or failed. The
  // buffer stays the writer's until Done().
  const std::string* Next() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_ || finished_; });
    return waiting_ && !error_ ? &buffer_ : nullptr;
  }
  void Done() {
    std::lock_guard lock(mutex_);
    buffer_.clear();
    waiting_ = false;
    changed_.notify_all();
  }
  // Writer: stop the producer at its next hand-over.
  void Stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  }
  std::exception_ptr Error() {
    std::lock_guard lock(mutex_);
    return error_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string buffer_;
  bool waiting_ = false;   // buffer_ holds a full portion for the writer
  bool finished_ = false;  // the producer has returned or failed
  bool stopped_ = false;   // the writer has given up
  std::exception_ptr error_;
};

// The producer's stream: collects bytes into its buffer and hands over each full portion.
class TPortionStream final : public TVqStream {
 public:
  TPortionStream(TPortionExchange& exchange, size_t portion) : exchange_(exchange), portion_(portion) {}

  void Write(const void* buffer, size_t count) override {
    filling_.append(static_cast<const char*>(buffer), count);
    written_ += static_cast<int64_t>(count);
    if (filling_.size() >= portion_) exchange_.HandOver(filling_);
  }
  void Flush() {
    if (!filling_.empty()) exchange_.HandOver(filling_);
  }
  size_t Read(void*, size_t) override { throw EVqException("Reading is not supported on an output stream."); }
  int64_t Position() const override { return written_; }
  void SetPosition(int64_t) override { throw EVqException("Seeking is not supported on an output stream."); }
  int64_t Size() const override { return written_; }

 private:
  TPortionExchange& exchange_;
  size_t portion_;
  std::string filling_;
  int64_t written_ = 0;
};

}  // namespace

void WriteOverlapped(size_t portion, const std::function<void(TVqStream&)>& produce,
                     const std::function<void(std::string_view)>& write) {
  TPortionExchange exchange;
  std::thread producer([&exchange, &produce, portion] {
    std::exception_ptr error;
    try {
      TPortionStream stream(exchange, portion);
      produce(stream);
      stream.Flush();
    } catch (const TWritingStopped&) {
      // the writer's own exception is the one to report
    } catch (...) {
      error = std::current_exception();
    }
    exchange.Finish(error);
  });
  // However this thread leaves, the producer is stopped and joined first.
  TScopeGuard joinProducer([&exchange, &producer] {
    exchange.Stop();
    producer.join();
  });
  while (const std::string* bytes = exchange.Next()) {
    write(*bytes);
    exchange.Done();
  }
  if (std::exception_ptr error = exchange.Error()) std::rethrow_exception(error);
}
