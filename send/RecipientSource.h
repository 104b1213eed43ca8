#pragma once
// The single To addresses of a per-recipient run, handed out one at a time: split from the
// request's To text, or read line by line from its To list file as the run goes, so that a
// long list is never held whole. Both give the same addresses in the same order as the
// list's text joined by ";" would. Safe to share between the connections of one run.
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "run/ListFile.h"
#include "run/RunState.h"

class TRecipientSource {
 public:
  // Opens the list file, if any (EInputFileRefused, EFileError).
  explicit TRecipientSource(const TMailRequest& request);

  // The next address; false after the last. Entries that would be empty (two separators in
  // a row) are left out, since each would send one mail to everyone; a To text that gives
  // nothing else gives one empty address: the mail to CC and BCC only. Throws EFileError
  // when the list file cannot be read on.
  bool Next(std::string& address);

 private:
  // Splits the next piece of the normalised text; false when nothing is left.
  bool SplitMore();
  void Split(const std::string& normalized);
  void EndEntry();

  std::mutex mutex_;
  std::unique_ptr<TListFile> file_;
  std::string text_;  // the To text, when there is no list file
  bool inputLeft_ = true;
  bool firstPiece_ = true;
  std::string current_;    // the entry being split
  bool shielded_ = false;  // between two "#": a comma does not separate
  std::string pending_;    // pieces of one address whose quote or comment is still open
  std::deque<std::string> ready_;
  bool anyGiven_ = false;
};
