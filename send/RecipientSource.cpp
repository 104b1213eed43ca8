/*
 * Next holds the mutex and pulls in more input through SplitMore only when the queue is empty.
 * Split cuts the normalised text at unshielded commas, and EndEntry queues an entry once its
 * quotes and comments are closed. Unfinished text carries over between pieces.
 */
#include "send/RecipientSource.h"

#include "message/AddressNormalizing.h"
#include "message/VqEMailAddress.h"

namespace {

// A comma inside a quoted display name or a comment does not separate addresses.
bool OpensQuoteOrComment(const std::string& text) {
  TVqEMailAddressList parsed;
  return parsed.SetAddressesText(text) != TAddressTextEnd::Closed;
}

}  // namespace

TRecipientSource::TRecipientSource(const TMailRequest& request) {
  if (!request.mailToFile.empty()) {
    file_ = std::make_unique<TListFile>(request.mailToFile, ListFileIsUtf8(request.mailToFile));
    return;
  }
  text_ = request.mailTo;
  if (!text_.empty() && text_.back() == ';') text_.pop_back();
}

bool TRecipientSource::Next(std::string& address) {
  const std::lock_guard lock(mutex_);
  while (ready_.empty() && SplitMore()) {
  }
  if (ready_.empty()) return false;
  address = std::move(ready_.front());
  ready_.pop_front();
  anyGiven_ = true;
  return true;
}

bool TRecipientSource::SplitMore() {
  if (!inputLeft_) return false;
  // The list's lines joined by ";" are normalised line by line: ";" becomes ",".
  std::string line;
  if (file_ && file_->NextEntry(line)) {
    // The leading comma ends the previous line's last entry: with lines "a" and "b", a is queued
    // only when ",b" is split.
    Split((firstPiece_ ? "" : ",") + NormalizeAddresses(line));
    firstPiece_ = false;
    return true;
  }
  if (!file_) Split(NormalizeAddresses(text_));
  inputLeft_ = false;
  EndEntry();
  // Input that ends inside an open quote or comment still yields its text as one address.
  if (!pending_.empty()) ready_.push_back(std::move(pending_));
  if (ready_.empty() && !anyGiven_) ready_.emplace_back();
  return true;
}

void TRecipientSource::Split(const std::string& normalized) {
  for (const char c : normalized) {
    if (c == ',' && !shielded_) {
      EndEntry();
      continue;
    }
    current_ += c;
    if (c == '#') shielded_ = !shielded_;
  }
}

void TRecipientSource::EndEntry() {
  // A comma in a quoted name cuts "A, B" in two; the pieces are rejoined with that comma until the
  // quote closes.
  pending_ = pending_.empty() ? std::move(current_) : pending_ + "," + current_;
  current_.clear();
  if (OpensQuoteOrComment(pending_)) return;
  if (!pending_.empty()) ready_.push_back(std::move(pending_));
  pending_.clear();
}
