#include "tests/support/TestServerAccount.h"

void ConfigureForTestServer(TVqSMTP& smtp, TLoginHelpers& logins, const SmtpTestServer& server, int timeoutMs) {
  const TMailAccount account{.SMTPServer = "localhost",
                             .SMTPPort = server.Port(),
                             .SMTPAuth = satDefault,
                             .SMTPUser = server.Options().user,
                             .SMTPPass = server.Options().password};
  TRunCredentials credentials("", timeoutMs);
  ConfigureAccount(smtp, account, timeoutMs, credentials);
  ConfigureTransport(smtp, logins, account, nullptr);
}
