#pragma once
// The parts of an SMTP client that the send run sets up for an account, with a one-line
// test message to one recipient; the test configures the account and calls Send().
#include <string>

#include "message/VqMessage.h"
#include "send/TransportSetup.h"
#include "smtp/VqSMTP.h"

struct DeliveringClient {
  explicit DeliveringClient(const std::string& subject);

  // Connects, delivers the message and says goodbye, also when the delivery fails.
  void Send();

  TVqSMTP smtp;
  TLoginHelpers logins;
  TVqMessage message;
};
