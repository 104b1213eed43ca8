#pragma once
// The SMTP client: connect and greet, STARTTLS and login (once per connection), then the
// mail transaction of one message (MailTransaction.h) and QUIT. A single mail goes with
// Deliver, which raises on failure; a run of mails over one connection goes with
// OpenSession and SendMail, which groups the commands when the server announces
// PIPELINING, checks the size against its SIZE limit and returns an outcome.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "message/VqMessage.h"
#include "sasl/VqSASLEntries.h"
#include "smtp/AuthenticationType.h"
#include "smtp/MailTransaction.h"
#include "smtp/connection/VqTCPClient.h"

// No greeting within the read time-out on a connection that starts in clear: most likely a
// server that waits for TLS from the first byte.
VQ_DECLARE_EXCEPTION(EVqSMTPNoGreeting, EVqReadTimeout);

// A recipient was refused; leaving continueSending true goes on with the next one.
using TVqSMTPFailedRecipient =
    std::function<void(TVqComponent* sender, const std::string& address, const std::string& code,
                       const std::string& text, bool& continueSending)>;

class TVqSMTP : public TVqTCPClientCustom {
 public:
  static constexpr int32_t DefaultPort = 25;

  TVqSMTP();

  std::string Username;
  std::string Password;
  TVqSMTPAuthenticationType AuthType = satDefault;
  bool UseEhlo = true;
  std::string HeloName;   // empty: the local host name
  std::string MailAgent;  // the "X-Mailer" value; empty removes the header
  bool ValidateAuthLoginCapability = true;
  TVqSASLEntries SASLMechanisms;
  // Allows the grouping of commands when the server announces PIPELINING (SendMail only).
  bool AllowPipelining = false;

  // A recipient refused while the commands go one by one (Deliver, or SendMail without
  // grouping); without it the first refusal fails the mail, as it does for a single mail.
  TVqSMTPFailedRecipient OnFailedRecipient;
  // Under implicit TLS the server greeted in clear: the client goes on with STARTTLS on a
  // fresh connection and says so here first.
  std::function<void(TVqComponent* sender)> OnPlainTextGreeting;
  // Told of every reply read for a grouped command: the command and the reply's summary.
  std::function<void(const std::string& command, const std::string& reply)> OnPipelinedReply;

  // The upgrade modes need EHLO, which announces STARTTLS.
  void SetUseTLS(TVqUseTLS value) override;

  // Keyword lines of the last EHLO reply, without the server's greeting line.
  const std::vector<std::string>& ServerExtensions() const { return serverExtensions_; }
  bool LoggedIn() const { return loggedIn_; }
  // The size limit of the server's SIZE announcement; 0 when none is announced.
  uint64_t AnnouncedSizeLimit() const;
  bool Pipelining() const;
  // Whether the commands of a next mail were written and wait for that mail.
  bool CommandsPending() const { return hasPending_; }

  // Connects (with the TLS handshake under implicit TLS), reads the 220 greeting and says
  // hello. On failure the connection is closed (without QUIT) before the exception leaves.
  void ConnectAndGreet();
  // Sends the message to every address of its To, CC and BCC lists; raises on failure.
  void Deliver(TVqMessage& message);

  // Connects, greets, negotiates TLS and logs in; forgets any grouped commands of an old connection.
  void OpenSession();
  // One mail on the open session. messageSize is the mail's size in bytes (0: unknown).
  // With next given (and pipelining in use), the commands of the next mail follow the
  // final "." in the same write; its replies are read by the next call for that envelope.
  // Never raises for server replies or connection faults; those become the outcome.
  TVqMailOutcome SendMail(TVqMessage& message, const TVqEnvelope& envelope, uint64_t messageSize,
                          const TVqEnvelope* next = nullptr);

  // Sends QUIT when notifyPeer and connected (its failures are ignored), closes the
  // connection with its events and forgets the login.
  void QuitAndClose(bool notifyPeer = true);
  void Disconnect(bool notifyPeer = true) override;

 protected:
  // STARTTLS and authentication, once per connection. False when the login was skipped.
  bool LogIn();
  // Switches the connection to TLS as UseTLS demands.
  void NegotiateTls();

 private:
  // How one transaction goes: its commands grouped or one by one, and what a refused
  // recipient means.
  struct TTransactionRun;

  // Connects; under implicit TLS a peer that greets in clear is met again with STARTTLS.
  void ConnectWithTlsFallback();
  // EHLO, falling back to HELO; fills ServerExtensions.
  void SendHello();
  bool HasExtension(const std::string& keyword) const;
  // AUTH LOGIN; false when the server does not offer it and the offer is checked.
  bool LogInWithAuthLogin();
  // A server that prompts again after the password: cancels the exchange and raises
  // EVqSMTPReplyError with our explanation and the prompt.
  [[noreturn]] void RaiseLoginAskedAgain();
  void DisconnectNotifyPeer() override;

  // The transaction from MAIL FROM to its last reply, driven by Advance. Raises for
  // connection faults and replies out of step; the server's refusals go into the outcome.
  void Transact(TVqMessage& message, TTransactionRun& run);
  // Asks OnFailedRecipient whether to go on after this refused recipient (the last reply).
  bool KeepGoingAfterRefusal(const std::string& address);
  // The reply to what the state stands for, its command written first unless grouped.
  int ReplyFor(TVqTransactionState state, const std::string& command, bool grouped);
  // The message and its final "."; in portions, sharing the last write with the commands
  // of a next mail.
  void WriteBody(TVqMessage& message, const TVqEnvelope* next, TVqMailOutcome& outcome);
  // MAIL, RCPT and DATA of the envelope in one write.
  void WriteGroup(const TVqEnvelope& envelope);

  std::vector<std::string> serverExtensions_;
  bool loggedIn_ = false;
  TVqEnvelope pending_;  // commands already written, replies not yet read
  bool hasPending_ = false;
};
