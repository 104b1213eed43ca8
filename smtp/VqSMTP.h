#pragma once
// The SMTP client: connect and greet, then per message STARTTLS and login (once per
// connection), envelope, data and final reply; then QUIT.
#include <functional>
#include <string>
#include <vector>

#include "message/VqMessage.h"
#include "smtp/VqSMTPBase.h"

// No greeting within the read time-out on a connection that starts in clear: most likely a
// server that waits for TLS from the first byte.
VQ_DECLARE_EXCEPTION(EVqSMTPNoGreeting, EVqReadTimeout);

class TVqSMTP : public TVqSMTPBase {
 public:
  // Under implicit TLS the server greeted in clear: the client goes on with STARTTLS on a
  // fresh connection and says so here first.
  std::function<void(TVqComponent* sender)> OnPlainTextGreeting;

  // Connects (with the TLS handshake under implicit TLS), reads the 220 greeting and says
  // hello. On failure the connection is closed (without QUIT) before the exception leaves.
  void ConnectAndGreet();
  // Sends the message to every address of its To, CC and BCC lists.
  void Deliver(TVqMessage& message);

 protected:
  void TransmitMessage(TVqMessage& message, const std::string& reversePath, const std::vector<std::string>& recipients);
  // STARTTLS and authentication, once per connection. False when the login was skipped.
  bool LogIn();
  // Switches the connection to TLS as UseTLS demands.
  void NegotiateTls();

 private:
  // Connects; under implicit TLS a peer that greets in clear is met again with STARTTLS.
  void ConnectWithTlsFallback();
  // AUTH LOGIN; false when the server does not offer it and the offer is checked.
  bool LogInWithAuthLogin();
  // A server that prompts again after the password: cancels the exchange and raises
  // EVqSMTPReplyError with our explanation and the prompt.
  [[noreturn]] void RaiseLoginAskedAgain();
  void SendEnvelopeAndData(TVqMessage& message, const std::string& reversePath,
                           const std::vector<std::string>& recipients);
};
