/*
 * Tries connection, encryption and login of an account against its server and prints how each
 * went. CheckAccount owns the credentials, the client and the login helpers and closes the
 * connection at the end. RunSteps configures the client, connects, negotiates TLS and logs in, in
 * that order, and leaves at the first failure. Failures arrive as exceptions, except that LogIn
 * can also answer false.
 */
#include "app/AccountCheck.h"

#include <cstdio>
#include <exception>

#include "accounts/AccountStore.h"
#include "accounts/ConnectionSecurity.h"
#include "accounts/PasswordCommand.h"
#include "app/AccountSettings.h"
#include "platform/PrintableText.h"
#include "run/RunState.h"
#include "send/OAuthTokenSource.h"
#include "send/TransportSetup.h"

namespace {

// The client's steps one by one: the send run does them all in one call.
class TAccountProbe : public TVqSMTP {
 public:
  using TVqSMTP::LogIn;
  using TVqSMTP::NegotiateTls;
};

// An exception's text may hold line breaks or control characters; escaping them keeps a verdict on
// one line. The label is padded to 11 columns, which "Verbindung:" just fills, while
// "Verbindung/TLS:" pushes its text to the right. The flush shows a verdict before the next step,
// which may wait for a time-out.
void Verdict(const char* step, const std::string& text) {
  std::printf("%-11s %s\n", (std::string(step) + ":").c_str(), EscapeControls(text, TLineBreaks::ToBlanks).c_str());
  std::fflush(stdout);
}

// The constant false lets a step report its error and leave in one statement.
bool Failed(const char* step, const std::exception& error) {
  Verdict(step, std::string("FEHLER: ") + error.what());
  return false;
}

std::string LoginVerdict(const TMailAccount& account) {
  // Tested first, so an OAuth account is reported as such whatever SMTPAuth holds.
  if (account.OAuth.provider != okpNone) return "OK: mit OAuth-Token angemeldet";
  if (account.SMTPAuth == satNone) return "OK: keine Anmeldung eingestellt (satNone)";
  return "OK: angemeldet als \"" + account.SMTPUser + "\" (" + AuthenticationTypeName(account.SMTPAuth) + ")";
}

// The steps; false at the first that fails, which has said why.
bool RunSteps(TAccountProbe& smtp, TLoginHelpers& logins, TRunCredentials& credentials, const TMailAccount& account,
              int32_t readTimeout) {
  try {
    ConfigureAccount(smtp, account, readTimeout, credentials);
    ConfigureTransport(smtp, logins, account, MakeOAuthTokenSource(account, credentials, readTimeout));
  } catch (const std::exception& error) {
    return Failed("Vorbereitung", error);
  }
  // With implicit TLS the handshake is part of connecting, so an error there can come from either,
  // and its label names both.
  const bool implicitTls = ChooseEncryption(account.Encryption, account.SMTPPort).mode == utUseImplicitTLS;
  const std::string where = account.SMTPServer + ":" + std::to_string(account.SMTPPort);
  try {
    smtp.ConnectAndGreet();
  } catch (const std::exception& error) {
    return Failed(implicitTls ? "Verbindung/TLS" : "Verbindung", error);
  }
  Verdict("Verbindung", "OK: " + where + " hat sich gemeldet");
  try {
    smtp.NegotiateTls();
  } catch (const std::exception& error) {
    return Failed("TLS", error);
  }
  Verdict("TLS", implicitTls ? "OK: TLS ab dem ersten Byte, Zertifikat geprüft" : "OK: STARTTLS, Zertifikat geprüft");
  try {
    if (!smtp.LogIn()) {
      // No exception came with this answer, so the cause is worked out here: a missing user name
      // first, otherwise the login method the server does not offer.
      Verdict("Anmeldung", account.SMTPUser.empty() ? "FEHLER: kein Benutzername eingetragen"
                                                    : "FEHLER: der Server bietet AUTH LOGIN nicht an; satSASL wählen");
      return false;
    }
  } catch (const std::exception& error) {
    return Failed("Anmeldung", error);
  }
  Verdict("Anmeldung", LoginVerdict(account));
  return true;
}

}  // namespace

bool CheckAccount(const TRunContext& run, const TMailAccount& account) {
  std::printf("Konto \"%s\": %s:%d, %s, %s\n", account.Accountname.c_str(), account.SMTPServer.c_str(),
              account.SMTPPort, EncryptionName(account).c_str(), AuthenticationTypeName(account.SMTPAuth).c_str());
  // Outlives the token source.
  TRunCredentials credentials(run.IniPath(), PasswordCommandLimit(run.IniPath(), run.readTimeout));
  TAccountProbe smtp;
  TLoginHelpers logins;  // after the client: the mechanisms leave its list first
  const bool ok = RunSteps(smtp, logins, credentials, account, run.readTimeout);
  try {
    // After a failed step there may be no connection to close, hence the question first.
    if (smtp.Connected()) smtp.QuitAndClose(ok);
  } catch (const std::exception&) {
    // The verdicts stand; a failing QUIT changes none of them.
  }
  std::printf(ok ? "Ergebnis: das Konto funktioniert (es wurde keine Mail gesendet).\n"
                 : "Ergebnis: das Konto funktioniert so nicht (es wurde keine Mail gesendet).\n");
  return ok;
}
