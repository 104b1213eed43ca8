#pragma once
// The tally of a per-recipient run: addresses sent, failed and possibly delivered; the
// file of failed addresses (one a line, readable as a recipient list, so that a later run
// can send to exactly those) and the one-line summary.
#include <mutex>
#include <string>
#include <vector>

// Counted from the threads of all connections of a run; read once they have ended.
class TFailedRecipientsReport {
 public:
  void Sent() {
    const std::lock_guard lock(mutex_);
    ++sent_;
  }
  void Failed(const std::string& address) {
    const std::lock_guard lock(mutex_);
    failed_.push_back(address);
  }
  // The connection broke after the whole mail had left: it may have arrived. Such an
  // address is not put into the file, so that a re-run never sends a second copy.
  void PossiblyDelivered(const std::string& address) {
    const std::lock_guard lock(mutex_);
    possiblyDelivered_.push_back(address);
  }

  const std::vector<std::string>& FailedAddresses() const { return failed_; }
  const std::vector<std::string>& PossiblyDeliveredAddresses() const { return possiblyDelivered_; }

  // Writes the failed addresses (an empty file when there are none); raises EFileError.
  void WriteFile(const std::string& path) const;
  // "Velquint: 198 gesendet, 1 fehlgeschlagen, 1 möglicherweise zugestellt"
  std::string Summary() const;

 private:
  std::mutex mutex_;
  int sent_ = 0;
  std::vector<std::string> failed_;
  std::vector<std::string> possiblyDelivered_;
};
