#include <algorithm>

#include "coders/VqCoderMIME.h"
#include "smtp/VqSMTP.h"

bool TVqSMTP::LogIn() {
  if (loggedIn_) return true;
  NegotiateTls();
  switch (AuthType) {
    case satNone: loggedIn_ = true; break;
    case satDefault:
      if (!Username.empty()) loggedIn_ = LogInWithAuthLogin();
      break;
    case satSASL:
      SASLMechanisms.SASLLogin("AUTH", Host(), "smtp", {"235"}, {"334"}, *this, serverExtensions_, "AUTH", true);
      loggedIn_ = true;
      break;
  }
  return loggedIn_;
}

bool TVqSMTP::LogInWithAuthLogin() {
  if (ValidateAuthLoginCapability) {
    std::vector<std::string> offered = TVqSASLEntries::AdvertisedMechanisms(serverExtensions_, "AUTH");
    if (std::find(offered.begin(), offered.end(), "LOGIN") == offered.end()) return false;
  }
  TVqEncoderMIME base64;
  ExecCommand("AUTH LOGIN", 334);
  // The credentials go as their UTF-8 bytes.
  if (ExecCommand(base64.EncodeBytes(Username), {235, 334}) == 334 &&
      ExecCommand(base64.EncodeBytes(Password), {235, 334}) == 334)
    RaiseLoginAskedAgain();
  return true;
}

void TVqSMTP::RaiseLoginAskedAgain() {
  const TVqReplySMTP prompt = LastReply();
  try {
    ExecCommand("*", -1);  // cancels the exchange (RFC 4954), so that the dialogue stays in step
  } catch (const EVqException&) {
    // A server that is gone needs no cancelling; the reason to report is the prompt.
  }
  throw EVqSMTPReplyError(
      "Die Anmeldung mit AUTH LOGIN wurde abgebrochen: der Server hat nach Benutzername und Passwort noch "
      "einmal nachgefragt. So weisen manche Server die Zugangsdaten ab; bitte Benutzername und Passwort des "
      "Kontos prüfen. Rückfrage des Servers: \"" +
          prompt.Summary() + "\"",
      prompt.CodeNumber(), prompt.EnhancedCode);
}
