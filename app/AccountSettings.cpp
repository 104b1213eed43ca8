/*
 * Translates account settings between typed text and the fields of a TMailAccount, driven by one
 * table whose rows carry the functions to show and to take a value. SettingOfParameter finds the
 * row for a parameter, and the row's apply function checks the value before it writes the field,
 * so a refused value leaves the account as it was. Single values are judged alone, and an empty
 * text field is accepted there. AccountProblem therefore looks at the account as a whole and
 * reports the first thing that prevents its use.
 */
#include "app/AccountSettings.h"

#include <charconv>

#include "accounts/AccountStore.h"
#include "accounts/ConnectionSecurity.h"
#include "platform/AsciiText.h"

namespace {

bool Always(const TMailAccount&) { return true; }
bool UsesOAuth(const TMailAccount& account) { return account.OAuth.provider != okpNone; }

// The comparison of end with the end of the text refuses leftovers: "587x" parses as 587 but stops
// before the x. An empty value, a leading blank or plus sign and a number too large for int are
// refused by from_chars itself.
std::string TakePort(TMailAccount& account, const std::string& value) {
  int port = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), port);
  if (error != std::errc() || end != value.data() + value.size() || port < 1 || port > 65535)
    return "Der Port \"" + value + "\" ist keine Zahl von 1 bis 65535.";
  account.SMTPPort = port;
  return "";
}

std::string TakeEncryption(TMailAccount& account, const std::string& value) {
  const std::optional<TVqAccountEncryption> encryption = ParseEncryption(value);
  if (!encryption) return "Die Verschlüsselung \"" + value + "\" ist unbekannt: STARTTLS oder SSL angeben.";
  account.Encryption = *encryption;
  return "";
}

// ParseAuthenticationType returns a type for whatever text it gets, with no sign of failure.
// Turning the type back into its name and comparing that with the input, ASCII case aside, is what
// detects an unknown value.
std::string TakeAuthentication(TMailAccount& account, const std::string& value) {
  const TVqSMTPAuthenticationType type = ParseAuthenticationType(value);
  if (UpperCaseAscii(AuthenticationTypeName(type)) != UpperCaseAscii(value))
    return "Die Anmeldung \"" + value + "\" ist unbekannt: satNone, satDefault oder satSASL angeben.";
  account.SMTPAuth = type;
  return "";
}

// The range check alone would let other spellings of a valid number through. Comparing the
// number's own text with the input leaves just one form for each provider, so "2" is taken and
// "02" is refused.
std::string TakeProvider(TMailAccount& account, const std::string& value) {
  const int32_t number = TextToInt(value, -1);
  if (number < okpNone || number > okpOwn || std::to_string(number) != value)
    return "Der OAuth-Anbieter \"" + value +
           "\" ist unbekannt: 0 (keiner), 1 (Microsoft 365), 2 (Google) oder 3 "
           "(eigene Endpunkte) angeben.";
  account.OAuth.provider = ParseOAuthProvider(number);
  return "";
}

// The field is a template argument, so each instance is a plain function that fits the table's
// function pointers. Any text is taken, and an empty one clears the field.
template <std::string TMailAccount::*field>
std::string TakeText(TMailAccount& account, const std::string& value) {
  account.*field = value;
  return "";
}

template <std::string TMailAccount::*field>
std::string ShowText(const TMailAccount& account) {
  return account.*field;
}

// "Port (587 für STARTTLS, 465 für SSL/TLS)"
std::string PortPrompt() {
  std::string usual;
  for (const TEncryptionChoice& choice : EncryptionChoices())
    usual += (usual.empty() ? "" : ", ") + std::to_string(choice.usualPort) + " für " + choice.name;
  return "Port (" + usual + ")";
}

// Keys must be in capitals, since only the parameter is converted before the comparison. Each key
// ends in its sole colon, so none is the beginning of another and the row order cannot change a
// match. The provider row precedes the client ID row, so a pass in table order has the provider
// settled before UsesOAuth decides whether the client ID is asked.
const std::vector<TAccountSetting> kSettings = {
    {"/SERVER:", "SMTP-Server", Always, ShowText<&TMailAccount::SMTPServer>, TakeText<&TMailAccount::SMTPServer>},
    {"/PORT:", PortPrompt(), Always, [](const TMailAccount& a) { return std::to_string(a.SMTPPort); }, TakePort},
    {"/ENCRYPTION:", "Verschlüsselung (STARTTLS oder SSL)", Always, EncryptionName, TakeEncryption},
    {"/AUTH:", "Anmeldung (satNone: keine, satDefault: AUTH LOGIN, satSASL: bestes SASL-Verfahren)", Always,
     [](const TMailAccount& a) { return AuthenticationTypeName(a.SMTPAuth); }, TakeAuthentication},
    {"/USER:", "Benutzername", Always, ShowText<&TMailAccount::SMTPUser>, TakeText<&TMailAccount::SMTPUser>},
    {"/SENDERNAME:", "Absendername", Always, ShowText<&TMailAccount::SenderRealname>,
     TakeText<&TMailAccount::SenderRealname>},
    {"/SENDEREMAIL:", "Absenderadresse", Always, ShowText<&TMailAccount::SenderEmail>,
     TakeText<&TMailAccount::SenderEmail>},
    {"/PASSWORDCOMMAND:", "Kennwort-Befehl (leer: keiner)", Always, ShowText<&TMailAccount::PasswordCommand>,
     TakeText<&TMailAccount::PasswordCommand>},
    {"/OAUTHPROVIDER:", "OAuth-Anbieter (0 keiner, 1 Microsoft 365, 2 Google, 3 eigene Endpunkte)", Always,
     [](const TMailAccount& a) { return std::to_string(a.OAuth.provider); }, TakeProvider},
    {"/OAUTHCLIENTID:", "OAuth-Client-ID", UsesOAuth, [](const TMailAccount& a) { return a.OAuth.clientId; },
     [](TMailAccount& a, const std::string& value) {
       a.OAuth.clientId = value;
       return std::string();
     }},
};

}  // namespace

const std::vector<TAccountSetting>& AccountSettings() { return kSettings; }

// The capitals are a copy for the comparison; the caller's parameter keeps its case, and so does
// the value in it. "/port:465" finds the /PORT: row, while "/PORT" without the colon finds none.
// The pointer refers to the constant table and stays valid for the whole run.
const TAccountSetting* SettingOfParameter(const std::string& parameter) {
  const std::string upper = UpperCaseAscii(parameter);
  for (const TAccountSetting& setting : kSettings) {
    if (upper.rfind(setting.key, 0) == 0) return &setting;
  }
  return nullptr;
}

std::string AccountProblem(const TMailAccount& account) {
  if (account.SMTPServer.empty()) return "Es ist kein SMTP-Server eingetragen (/SERVER:).";
  // A user name is needed for every login type but satNone, unless a provider is set; in that case
  // the client ID is required instead.
  const bool passwordLogin = account.SMTPAuth != satNone && !UsesOAuth(account);
  if (passwordLogin && account.SMTPUser.empty()) return "Es ist kein Benutzername eingetragen (/USER:).";
  if (UsesOAuth(account) && account.OAuth.clientId.empty())
    return "Es ist keine OAuth-Client-ID eingetragen (/OAUTHCLIENTID:).";
  if (account.SenderRealname.empty()) return "Es ist kein Absendername eingetragen (/SENDERNAME:).";
  const std::string& email = account.SenderEmail;
  // Only the presence of both characters is tested, so "info@example" is refused for want of a
  // dot.
  if (email.find('@') == std::string::npos || email.find('.') == std::string::npos)
    return "Die Absenderadresse \"" + email + "\" ist keine gültige E-Mail-Adresse (/SENDEREMAIL:).";
  return "";
}

// The port takes part in the choice, so the name can differ from what the stored Encryption alone
// would suggest.
std::string EncryptionName(const TMailAccount& account) {
  return ChooseEncryption(account.Encryption, account.SMTPPort).name;
}
