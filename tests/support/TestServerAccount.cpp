/*
 * Builds a mail account from the test server's port and options, then applies it to the client in
 * two steps, first the account, then the transport.
 */
#include "tests/support/TestServerAccount.h"

void ConfigureForTestServer(TVqSMTP& smtp, TLoginHelpers& logins, const SmtpTestServer& server, int timeoutMs) {
  TMailAccount account;
  account.SMTPServer = "localhost";
  account.SMTPPort = server.Port();
  account.SMTPAuth = satDefault;
  account.SMTPUser = server.Options().user;
  account.SMTPPass = server.Options().password;
  TRunCredentials credentials("", timeoutMs);
  ConfigureAccount(smtp, account, timeoutMs, credentials);
  ConfigureTransport(smtp, logins, account, nullptr);
}
