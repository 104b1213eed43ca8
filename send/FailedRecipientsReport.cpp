/*
 * Turns the finished tally into the address file and the summary; both read without the mutex, so
 * the counting threads must have ended.
 */
#include "send/FailedRecipientsReport.h"

#include "platform/AtomicFile.h"

void TFailedRecipientsReport::WriteFile(const std::string& path) const {
  std::string text;
  for (const std::string& address : failed_) text += address + "\r\n";
  // Mode 0600 lets only the file's owner read the addresses.
  WriteFileAtomically(path, text, 0600);
}

std::string TFailedRecipientsReport::Summary() const {
  return "Velquint: " + std::to_string(sent_) + " gesendet, " + std::to_string(failed_.size()) + " fehlgeschlagen, " +
         std::to_string(possiblyDelivered_.size()) + " möglicherweise zugestellt";
}
