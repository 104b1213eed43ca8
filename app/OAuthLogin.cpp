/*
 * Signs one account in with its OAuth provider and stores the resulting tokens for later runs.
 * WantsOAuthLogin recognises the request; RunOAuthLogin then picks the account, obtains tokens by
 * the account's flow and saves them. Each failure it handles ends in Fail, which shows the message
 * and supplies exit code 1, while instructions and success go to standard output.
 */
#include "app/OAuthLogin.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "accounts/OAuthSession.h"
#include "app/ParameterLine.h"
#include "app/Parameters.h"
#include "run/Utilities.h"

namespace {

constexpr const char* kCaption = "Velquint - Anmeldung";

int Fail(const std::string& message) {
  ShowMessageBox(message, kCaption);
  return 1;
}

// The account of the first parameter that begins with /A: (here the key must open the line).
const TMailAccount* SelectedAccount(const TRunContext& run, const std::vector<std::string>& parameters,
                                    std::string& problem) {
  using enum TParameterKey;
  // The first /A: line decides: if its name is unknown the search ends with that problem, even
  // when a later line names an existing account. The returned pointer leads into the run's account
  // list, so that list must not change while it is in use. Every null return sets the problem
  // text.
  for (const std::string& parameter : parameters) {
    const TParameterLine line(parameter);
    if (!line.BeginsWith(Account)) continue;
    const std::string name = line.Value(Account);
    const int index = AccountIndexOf(run.store.accounts, name);
    if (index < 0) {
      problem = "Der angegebene Accountname \"" + name + "\" wurde nicht gefunden.";
      return nullptr;
    }
    return &run.store.accounts[static_cast<size_t>(index)];
  }
  problem =
      "Für " + std::string(KeyInfo(OAuthLogin).text) + " bitte das Konto angeben: velquint /A:<Kontoname> /OAUTHLOGIN";
  return nullptr;
}

TOAuthTokens DeviceLogin(const TMailAccount& account, int32_t readTimeout) {
  TOAuthGrants grants(account.OAuth, readTimeout);
  const TOAuthGrants::TDeviceCode device = grants.StartDeviceLogin();
  std::printf("Anmeldung des Kontos \"%s\" bei %s:\n", account.Accountname.c_str(),
              OAuthProviderName(account.OAuth.provider).c_str());
  std::printf("Bitte auf einem Gerät mit Browser %s öffnen und den Code %s eingeben.\n", device.verificationUri.c_str(),
              device.userCode.c_str());
  // The complete address already contains the code and is optional in the device flow, so it is
  // offered only when the provider sent one.
  if (!device.verificationUriComplete.empty()) {
    std::printf("Oder direkt: %s\n", device.verificationUriComplete.c_str());
  }
  std::printf("Velquint wartet auf die Bestätigung ...\n");
  // The polling that follows blocks until the person has confirmed. Without the flush, output that
  // goes to a pipe or file could stay in the buffer, and nobody would see the code to enter.
  std::fflush(stdout);
  // The pause is passed in as a function: PollDeviceLogin decides how many seconds to wait, and
  // this thread sleeps for them.
  return grants.PollDeviceLogin(device,
                                [](int32_t seconds) { std::this_thread::sleep_for(std::chrono::seconds(seconds)); });
}

}  // namespace

bool WantsOAuthLogin(const std::vector<std::string>& parameters) {
  for (const std::string& parameter : parameters) {
    if (TParameterLine(parameter).Holds(TParameterKey::OAuthLogin)) return true;
  }
  return false;
}

int RunOAuthLogin(const TRunContext& run, const std::vector<std::string>& parameters) {
  std::string problem;
  const TMailAccount* account = SelectedAccount(run, parameters, problem);
  if (account == nullptr) return Fail(problem);
  // An account without a provider signs in by password, so there are no tokens to fetch.
  if (account->OAuth.provider == okpNone) {
    return Fail("Das Konto \"" + account->Accountname +
                "\" meldet sich mit Passwort an. Bitte zuerst im Kontendialog einen OAuth-Anbieter wählen "
                "(OAuthProvider in der INI-Datei).");
  }
  const std::unique_ptr<TSecretStore> store = OpenSecretStore(run.IniPath());
  try {
    // Client credentials need no person; every other flow value leads to the device login, which
    // prints its instructions and waits. An EOAuthError from either way is reported below, while
    // exceptions of other types leave this function.
    const TOAuthTokens tokens = account->OAuth.flow == ofClientCredentials
                                    ? TOAuthGrants(account->OAuth, run.readTimeout).ClientCredentials()
                                    : DeviceLogin(*account, run.readTimeout);
    // Until they are saved the tokens exist only in this local variable, so a failed save counts
    // as a failed run although the provider agreed.
    if (!SaveTokens(account->Accountname, tokens, *store)) {
      return Fail("Die Anmeldung ist gelungen, konnte aber nicht gespeichert werden (" + store->Where() + ").");
    }
  } catch (const EOAuthError& error) {
    return Fail("Die Anmeldung ist fehlgeschlagen: " + error.Message());
  }
  std::printf("Anmeldung gespeichert (%s).\n", store->Where().c_str());
  return 0;
}
