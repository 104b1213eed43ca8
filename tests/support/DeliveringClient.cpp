/*
 * Prepares a small test message and runs one SMTP session to deliver it.
 */
#include "tests/support/DeliveringClient.h"

DeliveringClient::DeliveringClient(const std::string& subject) {
  message.From().Address = "sender@example.org";
  message.Subject = subject;
  message.Body = {"Hello"};
  message.Recipients.Add().Address = "one@example.org";
}

void DeliveringClient::Send() {
  // Outside the try block, so a failed connect passes on without a goodbye.
  smtp.ConnectAndGreet();
  try {
    smtp.Deliver(message);
  } catch (...) {
    smtp.QuitAndClose();
    throw;
  }
  smtp.QuitAndClose();
}
