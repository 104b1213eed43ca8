#include "tests/support/TestServerAccount.h"

void ConfigureForTestServer(TVqSMTP& smtp, TLoginHelpers& logins, const SmtpTestServer& server, int timeoutMs) {
  const TMailAccount account{.SMTPServer = "localhost",
                             .SMTPPort = server.Port(),
                             .SMTPAuth = satDefault,
                             .SMTPUser = server.Options().user,
                             .SMTPPass = server.Options().password};
  ConfigureAccount(smtp, account, timeoutMs);
  ConfigureTransport(smtp, logins, account, nullptr);
}
