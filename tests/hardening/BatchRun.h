#pragma once
// One batch run of the real binary in a scratch directory of its own: the account INI
// (short read time-out), the mail and recipient files, the run, and its log.
#include <chrono>
#include <string>
#include <vector>

#include "tests/support/RunVelquint.h"

struct TBatchAccount {
  int port = 0;
  std::string auth = "satDefault";
  std::string user = "tester";
  std::string password = "secret";
  int readTimeoutMs = 1500;
};

class TBatchRun {
 public:
  explicit TBatchRun(const TBatchAccount& account);

  // Sends a short text mail to one recipient, with the attachment paths if any.
  TRunResult Send(const std::vector<std::string>& attachments = {});
  std::chrono::milliseconds Elapsed() const { return elapsed_; }

  // The log's lines without their time stamps.
  std::vector<std::string> Log() const;
  // The message after "SMTP.Sendmail : Error:" (empty when none was logged), and whether
  // the run logged a mail as sent.
  std::string LoggedError() const;
  bool LoggedSent() const;

  TScratchDir dir;

 private:
  std::chrono::milliseconds elapsed_{0};
};
