/*
 * Turns a list of form fields into one HTTPS POST and reads the JSON reply into a flat map from
 * name to text. PostOAuthForm drives it: it caps the time-out, encodes the body, sends it, and
 * then either throws a message chosen by the kind of transport failure or hands the body to
 * ParseFlatJsonObject. An HTTP error status is no failure here; it travels back beside the fields,
 * so the caller has to look at it.
 */
#include "accounts/OAuthHttp.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/HexText.h"
#include "platform/HttpsRequest.h"

namespace {

// A token answer is a few kilobytes; anything far larger is no token answer.
constexpr size_t kMaxAnswerBytes = 1 << 20;

// Names and values are both encoded, so a '&' or '=' inside a value cannot split a field: {a,
// "x&y"}, {b, "1"} gives a=x%26y&b=1.
std::string FormBody(const TFormFields& fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body += '&';
    body += UrlEncode(name) + '=' + UrlEncode(value);
  }
  return body;
}

// "3" or "2,5": German decimal comma, tenths only.
std::string SecondsText(int32_t milliseconds) {
  // Hundredths are cut, not rounded: 2590 gives "2,5", 3000 gives "3" and 50 gives "0".
  std::string text = std::to_string(milliseconds / 1000);
  if (const int32_t tenths = milliseconds % 1000 / 100; tenths != 0) text += "," + std::to_string(tenths);
  return text;
}

// timeoutMs has to be the capped value the request really ran with, because the time-out text
// quotes it.
std::string TransportMessage(const THttpsAnswer& answer, const std::string& url, int32_t timeoutMs) {
  const std::string host = HostOfUrl(url);
  switch (answer.failure) {
    case THttpsFailure::TimedOut:
      return "Der Anmeldeserver " + host + " hat nicht innerhalb von " + SecondsText(timeoutMs) +
             " Sekunden geantwortet. Bitte später erneut versuchen oder die Zeitgrenze (ReadTimeOut) erhöhen.";
    case THttpsFailure::Unreachable:
      return "Der Anmeldeserver " + host + " ist nicht erreichbar (" + answer.detail +
             "). Bitte die Netzverbindung und die Adresse des Token-Endpunkts prüfen.";
    case THttpsFailure::Untrusted:
      return "Das Zertifikat des Anmeldeservers " + host + " ist nicht vertrauenswürdig (" + answer.detail + ").";
    case THttpsFailure::NotHttps: return "Die Adresse \"" + url + "\" des Anmeldeservers ist keine https-Adresse.";
    case THttpsFailure::NoLibrary:
      return "Die HTTP-Bibliothek für die Anfrage an den Anmeldeserver " + host +
             " ist nicht verfügbar: " + answer.detail;
    default: return "Die Verbindung zum Anmeldeserver " + host + " ist fehlgeschlagen (" + answer.detail + ").";
  }
}

}  // namespace

// A missing name and an empty value both come back as an empty string; Has tells them apart.
std::string TOAuthAnswer::Get(const std::string& name) const {
  auto found = fields.find(name);
  return found == fields.end() ? std::string() : found->second;
}

std::string UrlEncode(const std::string& text) {
  std::string encoded;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      encoded += c;
    } else {
      // Works byte by byte, so a UTF-8 "ü" becomes %C3%BC. A space becomes %20, not '+'.
      encoded += '%' + HexText(std::string_view(&c, 1), THexLetters::Upper);
    }
  }
  return encoded;
}

std::string HostOfUrl(const std::string& url) {
  size_t start = url.find("://");
  start = start == std::string::npos ? 0 : start + 3;
  const size_t end = url.find_first_of("/?#", start);
  return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool ParseFlatJsonObject(const std::string& text, TOAuthAnswer& answer) {
  // The last argument turns parse exceptions off; malformed text yields a discarded value instead.
  const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return false;
  // Cleared only once the text is known to be an object, so on false the answer keeps its former
  // fields. The status is never touched here, which lets PostOAuthForm set it first.
  answer.fields.clear();
  answer.strings.clear();
  for (const auto& [name, value] : parsed.items()) {
    // Booleans, nulls, arrays and nested objects match no branch, so Has is false for them.
    if (value.is_string()) {
      answer.fields[name] = value.get<std::string>();
      answer.strings.insert(name);
    } else if (value.is_number_integer()) {
      answer.fields[name] = value.dump();  // exact, also beyond 64 bits
    } else if (value.is_number()) {
      // Within the range of a whole number before the cut: 1e300 must not overflow it.
      constexpr double kLimit = 9.2e18;
      // 3599.9 becomes "3599" and 1e300 becomes "9200000000000000000"; casting a double outside
      // the range of int64_t would be undefined behaviour.
      answer.fields[name] = std::to_string(static_cast<int64_t>(std::clamp(value.get<double>(), -kLimit, kLimit)));
    }
  }
  return true;
}

int32_t OAuthTimeoutMs(int32_t readTimeoutMs) {
  return readTimeoutMs > 0 ? std::min(readTimeoutMs, kMaxOAuthTimeoutMs) : kMaxOAuthTimeoutMs;
}

TOAuthAnswer PostOAuthForm(const std::string& url, const TFormFields& fields, int32_t readTimeoutMs) {
  const int32_t timeoutMs = OAuthTimeoutMs(readTimeoutMs);
  THttpsRequest request;
  request.url = url;
  request.form = FormBody(fields);
  request.accept = "application/json";
  request.timeout = std::chrono::milliseconds(timeoutMs);
  request.maxBodyBytes = kMaxAnswerBytes;
  const THttpsAnswer answer = SendHttpsRequest(request);
  if (answer.failure != THttpsFailure::None) throw EOAuthError(TransportMessage(answer, url, timeoutMs));
  TOAuthAnswer result;
  result.status = answer.status;
  // An error status with a JSON object returns normally, while an HTML page throws whatever its
  // status.
  if (!ParseFlatJsonObject(answer.body, result)) {
    throw EOAuthError("Die Antwort des Anmeldeservers " + HostOfUrl(url) + " (HTTP " + std::to_string(result.status) +
                      ") ist kein gültiges JSON-Objekt.");
  }
  return result;
}
