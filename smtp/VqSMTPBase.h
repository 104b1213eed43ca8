#pragma once
// The SMTP client's settings, per-connection state and the dialogue steps that do not
// depend on the message: greeting names, recipients, the goodbye.
#include <functional>
#include <string>
#include <vector>

#include "message/VqEMailAddress.h"
#include "message/VqMessageClient.h"
#include "sasl/VqSASLEntries.h"
#include "smtp/AuthenticationType.h"

// An envelope address that would change the command it is sent in, or be altered on the wire.
VQ_DECLARE_EXCEPTION(EVqSMTPInvalidAddress, EVqException);

// A recipient was refused; leaving continueSending true goes on with the next one.
using TVqSMTPFailedRecipient =
    std::function<void(TVqComponent* sender, const std::string& address, const std::string& code,
                       const std::string& text, bool& continueSending)>;

class TVqSMTPBase : public TVqMessageClient {
 public:
  static constexpr int32_t DefaultPort = 25;

  TVqSMTPBase();

  std::string Username;
  std::string Password;
  TVqSMTPAuthenticationType AuthType = satDefault;
  bool UseEhlo = true;
  std::string HeloName;   // empty: the local host name
  std::string MailAgent;  // the "X-Mailer" value; empty removes the header
  bool ValidateAuthLoginCapability = true;
  TVqSASLEntries SASLMechanisms;

  TVqSMTPFailedRecipient OnFailedRecipient;

  // The upgrade modes need EHLO, which announces STARTTLS.
  void SetUseTLS(TVqUseTLS value) override;

  // Keyword lines of the last EHLO reply, without the server's greeting line.
  const std::vector<std::string>& ServerExtensions() const { return serverExtensions_; }
  bool LoggedIn() const { return loggedIn_; }

  // Sends QUIT when notifyPeer and connected (its failures are ignored), closes the
  // connection with its events and forgets the login.
  void QuitAndClose(bool notifyPeer = true);
  void Disconnect(bool notifyPeer = true) override;

 protected:
  // EHLO, falling back to HELO; fills ServerExtensions.
  void SendHello();
  // One RCPT TO per address; refused ones are offered to OnFailedRecipient.
  void AnnounceRecipients(const std::vector<std::string>& addresses);
  // Refuses an envelope address with a line break, NUL, angle bracket or non-ASCII character.
  static void CheckEnvelopeAddress(const std::string& address);
  bool HasExtension(const std::string& keyword) const;

  void DisconnectNotifyPeer() override;

  std::vector<std::string> serverExtensions_;
  bool loggedIn_ = false;
};
