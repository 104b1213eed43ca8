/*
 * Runs the parts of the SMTP dialogue that need no message: hello, recipients and goodbye.
 * SendHello fills serverExtensions_, which HasExtension searches, so a lookup reflects the last
 * hello only. Disconnect ends the login along with the connection.
 */
#include "smtp/VqSMTPBase.h"

#include <algorithm>

#include "platform/AsciiText.h"
#include "platform/HostName.h"

TVqSMTPBase::TVqSMTPBase() { SetPort(DefaultPort); }

void TVqSMTPBase::SetUseTLS(TVqUseTLS value) {
  TVqMessageClient::SetUseTLS(value);
  if (value == utUseRequireTLS || value == utUseExplicitTLS) UseEhlo = true;
}

void TVqSMTPBase::SendHello() {
  // Cleared first, so that a fallback to HELO leaves no keywords of an earlier EHLO.
  serverExtensions_.clear();
  const std::string name = HeloName.empty() ? LocalHostName() : HeloName;
  if (UseEhlo && ExecCommand("EHLO " + name) == 250) {
    serverExtensions_ = LastReply().Text;
    if (!serverExtensions_.empty()) serverExtensions_.erase(serverExtensions_.begin());
    return;
  }
  ExecCommand("HELO " + name, 250);
}

bool TVqSMTPBase::HasExtension(const std::string& keyword) const {
  // Compares whole lines: "SIZE" would not find "SIZE 1000".
  return std::any_of(serverExtensions_.begin(), serverExtensions_.end(),
                     [&](const std::string& line) { return SameTextAscii(line, keyword); });
}

void TVqSMTPBase::CheckEnvelopeAddress(const std::string& address) {
  bool safe = std::none_of(address.begin(), address.end(), [](char c) {
    // Where char is signed, non-ASCII bytes are negative and would slip past the > 127 test
    // without this cast.
    unsigned char byte = static_cast<unsigned char>(c);
    return byte == '\r' || byte == '\n' || byte == '\0' || byte == '<' || byte == '>' || byte > 127;
  });
  if (safe) return;
  std::string shown = address;
  std::replace_if(
      shown.begin(), shown.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; }, ' ');
  throw EVqSMTPInvalidAddress("The address \"" + shown +
                              "\" cannot be used: it contains a line break, NUL, angle bracket or "
                              "non-ASCII character.");
}

void TVqSMTPBase::AnnounceRecipients(const std::vector<std::string>& addresses) {
  size_t refused = 0;
  for (const std::string& address : addresses) {
    int code = ExecCommand("RCPT TO:<" + address + ">");
    if (code == 250 || code == 251) continue;
    ++refused;
    // Starts true when a handler is set; without one, the first refusal raises.
    bool continueSending = static_cast<bool>(OnFailedRecipient);
    if (OnFailedRecipient)
      OnFailedRecipient(this, address, LastReply().Code(), LastReply().TextWithLineBreaks(), continueSending);
    if (!continueSending) LastReply().RaiseAsError();
  }
  // Three refusals out of three raise the last reply, even if the handler went on each time; an
  // empty list passes.
  if (!addresses.empty() && refused == addresses.size()) LastReply().RaiseAsError();
}

void TVqSMTPBase::DisconnectNotifyPeer() { ExecCommand("QUIT", 221); }

void TVqSMTPBase::Disconnect(bool notifyPeer) {
  // Reset before the base call, so the login is forgotten even if closing raises.
  loggedIn_ = false;
  TVqMessageClient::Disconnect(notifyPeer);
}

void TVqSMTPBase::QuitAndClose(bool notifyPeer) { Disconnect(notifyPeer); }
