#include "send/TransportSetup.h"

#include <type_traits>

#include "accounts/ConnectionSecurity.h"
#include "sasl/VqSASLCRAM.h"
#include "sasl/VqSASLLogin.h"
#include "sasl/VqSASLOAuth.h"
#include "sasl/VqSASLOneTime.h"
#include "sasl/VqSASLPlain.h"
#include "sasl/VqSASLSingleResponse.h"
#include "send/SendLog.h"
#include "smtp/connection/VqSSLIOHandlerSocketOpenSSL.h"

namespace {

template <class Mechanism>
Mechanism* AddMechanism(TVqSMTP& smtp, TLoginHelpers& logins, bool withCredentials) {
  auto mechanism = std::make_unique<Mechanism>();
  Mechanism* added = mechanism.get();
  if constexpr (std::is_base_of_v<TVqSASLUserPass, Mechanism>) {
    if (withCredentials) mechanism->SetUserPassProvider(logins.userPass.get());
  }
  if constexpr (std::is_base_of_v<TVqSASLOAuth, Mechanism>) mechanism->SetTokenSource(logins.oauth.get());
  smtp.SASLMechanisms.Add(added);
  logins.mechanisms.push_back(std::move(mechanism));
  return added;
}

// Added last, so tried first: OAUTHBEARER, then XOAUTH2 (the only one some providers offer).
void AddTokenMechanisms(TVqSMTP& smtp, TLoginHelpers& logins, const TMailAccount& account) {
  AddMechanism<TVqSASLXOAuth2>(smtp, logins, true);
  AddMechanism<TVqSASLOAuthBearer>(smtp, logins, true)->Port = account.SMTPPort;
  // A token login goes through the mechanism list whatever the account's password login says.
  smtp.AuthType = satSASL;
}

// TLS from the first byte or STARTTLS, as the account's encryption and port ask; the port
// is the account's (ConfigureAccount).
void ConfigureTlsMode(TVqSMTP& smtp, const TMailAccount& account) {
  const TVqUseTLS mode = ChooseEncryption(account.Encryption, account.SMTPPort).mode;
  if (mode == utUseImplicitTLS) {
    LogLine(account.SMTPPort == kImplicitTlsPort ? "   SMTP.TLS : Implizites TLS (Port 465)"
                                                 : "   SMTP.TLS : Implizites TLS (Verschlüsselung SSL/TLS)");
  }
  smtp.SetUseTLS(mode);
}

}  // namespace

void ConfigureAccount(TVqSMTP& smtp, const TMailAccount& account, int timeout, TRunCredentials& credentials) {
  smtp.SetReadTimeout(timeout);
  smtp.SetConnectTimeout(timeout);
  smtp.SetPort(account.SMTPPort);
  smtp.SetHost(account.SMTPServer);
  smtp.Username = account.SMTPUser;
  smtp.Password = credentials.Password(account);
  smtp.AuthType = account.SMTPAuth;
}

void ConfigureTransport(TVqSMTP& smtp, TLoginHelpers& logins, const TMailAccount& account,
                        std::unique_ptr<TVqOAuthTokenSource> tokenSource) {
  auto tls = std::make_unique<TVqSSLIOHandlerSocketOpenSSL>();
  tls->MaxLineAction = maException;
  tls->SSLOptions.SetMethod(sslvSSLv23);
  tls->SSLOptions.Mode = sslmClient;
  tls->SSLOptions.VerifyMode = 0;
  tls->SSLOptions.VerifyDepth = 0;
  // Body lines leave one send each; with Nagle on, the final "." would wait for the
  // server's delayed acknowledgement of the line before it (some 40 ms per mail).
  smtp.Binding.UseNagle = false;
  smtp.SetIOHandler(std::move(tls));

  // The previous mail's mechanisms leave the list as they are destroyed.
  logins.mechanisms.clear();
  logins.userPass = std::make_unique<TVqUserPassProvider>();
  logins.userPass->Username = smtp.Username;
  logins.userPass->Password = smtp.Password;
  logins.oauth = std::move(tokenSource);
  AddMechanism<TVqSASLCRAMSHA1>(smtp, logins, true);
  AddMechanism<TVqSASLCRAMMD5>(smtp, logins, true);
  AddMechanism<TVqSASLSKey>(smtp, logins, true);
  AddMechanism<TVqSASLOTP>(smtp, logins, true);
  AddMechanism<TVqSASLAnonymous>(smtp, logins, false);
  AddMechanism<TVqSASLExternal>(smtp, logins, false);
  AddMechanism<TVqSASLLogin>(smtp, logins, true);
  AddMechanism<TVqSASLPlain>(smtp, logins, true);
  if (logins.oauth) AddTokenMechanisms(smtp, logins, account);

  ConfigureTlsMode(smtp, account);
  smtp.UseEhlo = true;
}
