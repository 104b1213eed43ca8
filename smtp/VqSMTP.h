#pragma once
// The SMTP client: connect and greet, then per message STARTTLS and login (once per
// connection), envelope, data and final reply; then QUIT.
#include <string>
#include <vector>

#include "message/VqMessage.h"
#include "smtp/VqSMTPBase.h"

class TVqSMTP : public TVqSMTPBase {
 public:
  // Connects, reads the 220 greeting and says hello. On failure the connection is closed
  // (without QUIT) before the exception leaves.
  void ConnectAndGreet();
  // Sends the message to every address of its To, CC and BCC lists.
  void Deliver(TVqMessage& message);

 protected:
  void TransmitMessage(TVqMessage& message, const std::string& reversePath,
                       const std::vector<std::string>& recipients);
  // STARTTLS and authentication, once per connection. False when the login was skipped.
  bool LogIn();
  // Switches the connection to TLS as UseTLS demands.
  void NegotiateTls();

 private:
  // AUTH LOGIN; false when the server does not offer it and the offer is checked.
  bool LogInWithAuthLogin();
  void SendEnvelopeAndData(TVqMessage& message, const std::string& reversePath,
                           const std::vector<std::string>& recipients);
};
