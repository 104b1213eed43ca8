#include "smtp/VqSMTP.h"

#include "platform/AsciiText.h"
#include "platform/ScopeGuard.h"
#include "smtp/connection/VqSSLErrors.h"
#include "smtp/connection/VqSSLIOHandlerSocketBase.h"

void TVqSMTP::ConnectWithTlsFallback() {
  PrepareTLS();
  try {
    Connect();
  } catch (const EVqOSSLPlainTextPeer&) {
    if (UseTLS() != utUseImplicitTLS) throw;
    if (OnPlainTextGreeting) OnPlainTextGreeting(this);
    // The failed handshake left the first connection unusable: STARTTLS starts afresh,
    // on the same port.
    SetUseTLS(utUseRequireTLS);
    PrepareTLS();
    Connect();
  } catch (const EVqOSSLSilentPeer&) {
    if (UseTLS() != utUseImplicitTLS) throw;
    // A STARTTLS server would have greeted in clear at once; a silent one is the wrong host
    // or port, or a server that is down.
    throw EVqSMTPNoGreeting(
        "Der Server hat auf den TLS-Aufbau innerhalb der Lese-Zeitgrenze (ReadTimeOut) nicht geantwortet. "
        "Bitte Server und Port des Accounts prüfen.");
  }
}

void TVqSMTP::ConnectAndGreet() {
  loggedIn_ = false;
  ConnectWithTlsFallback();
  TScopeFailureGuard closeOnFailure([this] { QuitAndClose(false); });
  try {
    ReadReply(220);
  } catch (const EVqReplyTooSlow&) {
    throw;  // the server did speak, only too slowly
  } catch (const EVqReadTimeout&) {
    if (UseTLS() == utUseImplicitTLS) throw;
    throw EVqSMTPNoGreeting(
        "Der Server hat nicht geantwortet. Vermutlich erwartet er TLS vom ersten Byte an: bitte im Account "
        "unter Verschlüsselung „SSL/TLS“ wählen (üblich bei Port 465).");
  }
  SendHello();
}

void TVqSMTP::NegotiateTls() {
  TVqSSLIOHandlerSocketBase* tls = TLSHandler();
  if (!tls || UseTLS() == utNoTLSSupport || !tls->PlainMode()) return;
  // Until the server's go-ahead the dialogue is intact and ends with QUIT; after it the
  // connection is neither plain nor TLS and is only closed.
  bool goAheadReceived = false;
  TScopeFailureGuard closeOnFailure([this, &goAheadReceived] { QuitAndClose(!goAheadReceived); });
  if (!HasExtension("STARTTLS")) {
    if (ContinueWithoutTLS()) return;
    throw EVqTLSClientTLSNotAvailable("SSL is not available on this server.");
  }
  if (ExecCommand("STARTTLS") != 220) throw EVqTLSClientTLSNegCmdFailed("Start SSL negotiation command failed.");
  goAheadReceived = true;
  StartTLS();
  SendHello();
}

void TVqSMTP::Deliver(TVqMessage& message) {
  std::vector<std::string> recipients;
  for (const TVqEMailAddressList* list : {&message.Recipients, &message.CCList, &message.BccList})
    for (const TVqEMailAddressItem& item : *list) recipients.push_back(item.Address);
  std::string reversePath(TrimView(message.Sender.Address, IsSpaceOrTab));
  if (reversePath.empty() && message.FromList.Count() > 0)
    reversePath = TrimView(message.FromList[0].Address, IsSpaceOrTab);
  TransmitMessage(message, reversePath, recipients);
}

void TVqSMTP::TransmitMessage(TVqMessage& message, const std::string& reversePath,
                              const std::vector<std::string>& recipients) {
  CheckEnvelopeAddress(reversePath);
  for (const std::string& address : recipients) {
    if (address.empty()) throw EVqSMTPInvalidAddress("Ein Empfänger ohne E-Mail-Adresse kann nicht verwendet werden.");
    CheckEnvelopeAddress(address);
  }
  LogIn();
  message.ExtraHeaders.SetHeaderValue("X-Mailer", MailAgent);  // empty deletes it
  SendEnvelopeAndData(message, reversePath, recipients);
}

void TVqSMTP::SendEnvelopeAndData(TVqMessage& message, const std::string& reversePath,
                                  const std::vector<std::string>& recipients) {
  ExecCommand("MAIL FROM:<" + reversePath + ">", 250);
  bool inDataPhase = false;
  try {
    AnnounceRecipients(recipients);
    ExecCommand("DATA", 354);
    inDataPhase = true;
    WriteMessage(message);
    ExecCommand(".", 250);
  } catch (const EVqSMTPReplyError&) {
    // The server answered, so the dialogue is intact: reset the transaction. The refusal
    // is what the caller needs to see, not a failing RSET.
    try {
      ExecCommand("RSET");
    } catch (const std::exception&) {
    }
    throw;
  } catch (...) {
    // A message broken off inside DATA must never be completed by later lines (QUIT would
    // count as message text): close without a word, so the server drops it.
    if (inDataPhase) QuitAndClose(false);
    throw;
  }
}
