#include "app/OAuthLogin.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "accounts/OAuthSession.h"
#include "app/DeliveryParameters.h"
#include "app/Parameters.h"
#include "platform/AsciiText.h"
#include "run/RunState.h"
#include "run/Utilities.h"

namespace {

constexpr const char* kCaption = "Velquint - Anmeldung";
constexpr const char* kKey = "/OAUTHLOGIN";

int Fail(const std::string& message) {
  ShowMessageBox(message, kCaption);
  return 1;
}

const TMailAccount* SelectedAccount(const std::vector<std::string>& parameters, std::string& problem) {
  for (const std::string& parameter : parameters) {
    const std::string line = TrimText(parameter);
    if (UpperCaseAscii(line).compare(0, 3, "/A:") != 0) continue;
    const std::string name = line.substr(3);
    if (!SelectAccountByName(name)) {
      problem = "Der angegebene Accountname \"" + name + "\" wurde nicht gefunden.";
      return nullptr;
    }
    return &AccountTable[static_cast<size_t>(MailRequest.accountIndex)];
  }
  problem = "Für " + std::string(kKey) + " bitte das Konto angeben: velquint /A:<Kontoname> /OAUTHLOGIN";
  return nullptr;
}

TOAuthTokens DeviceLogin(const TMailAccount& account) {
  TOAuthGrants grants(account.OAuth, readTimeout);
  const TOAuthGrants::TDeviceCode device = grants.StartDeviceLogin();
  std::printf("Anmeldung des Kontos \"%s\" bei %s:\n", account.Accountname.c_str(),
              OAuthProviderName(account.OAuth.provider).c_str());
  std::printf("Bitte auf einem Gerät mit Browser %s öffnen und den Code %s eingeben.\n", device.verificationUri.c_str(),
              device.userCode.c_str());
  if (!device.verificationUriComplete.empty()) {
    std::printf("Oder direkt: %s\n", device.verificationUriComplete.c_str());
  }
  std::printf("Velquint wartet auf die Bestätigung ...\n");
  std::fflush(stdout);
  return grants.PollDeviceLogin(device,
                                [](int32_t seconds) { std::this_thread::sleep_for(std::chrono::seconds(seconds)); });
}

}  // namespace

bool WantsOAuthLogin(const std::vector<std::string>& parameters) {
  for (const std::string& parameter : parameters) {
    const std::string upper = UpperCaseAscii(TrimText(parameter));
    if (upper == kKey && !HoldsOlderParameterKey(upper)) return true;
  }
  return false;
}

int RunOAuthLogin(const std::vector<std::string>& parameters) {
  std::string problem;
  const TMailAccount* account = SelectedAccount(parameters, problem);
  if (account == nullptr) return Fail(problem);
  if (account->OAuth.provider == okpNone) {
    return Fail("Das Konto \"" + account->Accountname +
                "\" meldet sich mit Passwort an. Bitte zuerst im Kontendialog einen OAuth-Anbieter wählen "
                "(OAuthProvider in der INI-Datei).");
  }
  const std::unique_ptr<TSecretStore> store = OpenSecretStore();
  try {
    const TOAuthTokens tokens = account->OAuth.flow == ofClientCredentials
                                    ? TOAuthGrants(account->OAuth, readTimeout).ClientCredentials()
                                    : DeviceLogin(*account);
    if (!SaveTokens(account->Accountname, tokens, *store)) {
      return Fail("Die Anmeldung ist gelungen, konnte aber nicht gespeichert werden (" + store->Where() + ").");
    }
  } catch (const EOAuthError& error) {
    return Fail("Die Anmeldung ist fehlgeschlagen: " + error.Message());
  }
  std::printf("Anmeldung gespeichert (%s).\n", store->Where().c_str());
  return 0;
}
