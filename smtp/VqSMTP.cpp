#include "smtp/VqSMTP.h"

#include <algorithm>
#include <cstdlib>

#include "platform/AsciiText.h"
#include "platform/HostName.h"
#include "platform/ScopeGuard.h"
#include "smtp/connection/VqSSLErrors.h"
#include "smtp/connection/VqSSLIOHandlerSocketBase.h"

TVqSMTP::TVqSMTP() { SetPort(DefaultPort); }

void TVqSMTP::SetUseTLS(TVqUseTLS value) {
  TVqTCPClientCustom::SetUseTLS(value);
  if (value == utUseRequireTLS || value == utUseExplicitTLS) UseEhlo = true;
}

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

void TVqSMTP::SendHello() {
  serverExtensions_.clear();
  const std::string name = HeloName.empty() ? LocalHostName() : HeloName;
  if (UseEhlo && ExecCommand("EHLO " + name) == 250) {
    serverExtensions_ = LastReply().Text;
    if (!serverExtensions_.empty()) serverExtensions_.erase(serverExtensions_.begin());
    return;
  }
  ExecCommand("HELO " + name, 250);
}

bool TVqSMTP::HasExtension(const std::string& keyword) const {
  return std::any_of(serverExtensions_.begin(), serverExtensions_.end(),
                     [&](const std::string& line) { return SameTextAscii(line, keyword); });
}

bool TVqSMTP::Pipelining() const { return AllowPipelining && HasExtension("PIPELINING"); }

uint64_t TVqSMTP::AnnouncedSizeLimit() const {
  for (const std::string& line : ServerExtensions()) {
    if (!StartsWithTextAscii(line, "SIZE ")) continue;
    char* end = nullptr;
    unsigned long long limit = std::strtoull(line.c_str() + 5, &end, 10);
    return end != line.c_str() + 5 ? limit : 0;
  }
  return 0;
}

void TVqSMTP::OpenSession() {
  hasPending_ = false;
  ConnectAndGreet();
  LogIn();
}

void TVqSMTP::DisconnectNotifyPeer() { ExecCommand("QUIT", 221); }

void TVqSMTP::Disconnect(bool notifyPeer) {
  loggedIn_ = false;
  TVqTCPClientCustom::Disconnect(notifyPeer);
}

void TVqSMTP::QuitAndClose(bool notifyPeer) { Disconnect(notifyPeer); }
