#include "accounts/OAuthHttp.h"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/HexText.h"
#include "smtp/connection/VqResolveHost.h"
#include "smtp/connection/VqSSLSocket.h"

namespace {

// A token answer is a few kilobytes; anything far larger is no token answer.
constexpr size_t kMaxAnswerBytes = 1 << 20;

struct TCurlInit {
  TCurlInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

size_t Collect(char* data, size_t size, size_t count, void* target) {
  auto* body = static_cast<std::string*>(target);
  const size_t bytes = size * count;
  if (body->size() + bytes > kMaxAnswerBytes) return 0;  // ends the transfer with an error
  body->append(data, bytes);
  return bytes;
}

std::string FormBody(const TFormFields& fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body += '&';
    body += UrlEncode(name) + '=' + UrlEncode(value);
  }
  return body;
}

// The same trust as the SMTP connection: OpenSSL's default paths, which SSL_CERT_FILE and
// SSL_CERT_DIR replace; libcurl would otherwise use only its built-in bundle.
void SetTrust(CURL* curl) {
  if (const char* file = std::getenv("SSL_CERT_FILE"); file != nullptr && *file != '\0') {
    curl_easy_setopt(curl, CURLOPT_CAINFO, file);
  }
  if (const char* dir = std::getenv("SSL_CERT_DIR"); dir != nullptr && *dir != '\0') {
    curl_easy_setopt(curl, CURLOPT_CAPATH, dir);
  }
}

// The name the server's certificate must hold: the URL's host, an address without brackets.
struct TPeerName {
  std::string host;
  bool isAddress = false;
};

TPeerName PeerNameOf(const std::string& url) {
  TPeerName name;
  std::unique_ptr<CURLU, void (*)(CURLU*)> parsed(curl_url(), curl_url_cleanup);
  char* host = nullptr;
  if (parsed && curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK) {
    name.host = host;
    curl_free(host);
  }
  if (name.host.size() > 2 && name.host.front() == '[' && name.host.back() == ']')
    name.host = name.host.substr(1, name.host.size() - 2);
  name.isAddress = VqIsIPAddress(name.host, Vq_IPv4) || VqIsIPAddress(name.host, Vq_IPv6);
  return name;
}

// libcurl would take the subject's common name when a certificate has no subjectAltName;
// the SMTP connection never does, and neither do we: OpenSSL checks the name itself.
CURLcode RequireSubjectAltName(CURL*, void* sslContext, void* peerName) {
  const auto* name = static_cast<const TPeerName*>(peerName);
  X509_VERIFY_PARAM* param = SSL_CTX_get0_param(static_cast<SSL_CTX*>(sslContext));
  return VqRequireSubjectAltName(param, name->host, name->isAddress) == 1 ? CURLE_OK : CURLE_SSL_CERTPROBLEM;
}

// "3" or "2,5": German decimal comma, tenths only.
std::string SecondsText(int32_t milliseconds) {
  std::string text = std::to_string(milliseconds / 1000);
  if (const int32_t tenths = milliseconds % 1000 / 100; tenths != 0) text += "," + std::to_string(tenths);
  return text;
}

std::string TransportMessage(CURLcode code, const std::string& url, int32_t timeoutMs) {
  const std::string host = HostOfUrl(url);
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return "Der Anmeldeserver " + host + " hat nicht innerhalb von " + SecondsText(timeoutMs) +
             " Sekunden geantwortet. Bitte später erneut versuchen oder die Zeitgrenze (ReadTimeOut) erhöhen.";
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
      return "Der Anmeldeserver " + host + " ist nicht erreichbar (" + curl_easy_strerror(code) +
             "). Bitte die Netzverbindung und die Adresse des Token-Endpunkts prüfen.";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
      return "Das Zertifikat des Anmeldeservers " + host + " ist nicht vertrauenswürdig (" + curl_easy_strerror(code) +
             ").";
    case CURLE_UNSUPPORTED_PROTOCOL: return "Die Adresse \"" + url + "\" des Anmeldeservers ist keine https-Adresse.";
    default:
      return "Die Verbindung zum Anmeldeserver " + host + " ist fehlgeschlagen (" + curl_easy_strerror(code) + ").";
  }
}

}  // namespace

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
  const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return false;
  answer.fields.clear();
  answer.strings.clear();
  for (const auto& [name, value] : parsed.items()) {
    if (value.is_string()) {
      answer.fields[name] = value.get<std::string>();
      answer.strings.insert(name);
    } else if (value.is_number_integer()) {
      answer.fields[name] = value.dump();  // exact, also beyond 64 bits
    } else if (value.is_number()) {
      // Within the range of a whole number before the cut: 1e300 must not overflow it.
      constexpr double kLimit = 9.2e18;
      answer.fields[name] = std::to_string(static_cast<int64_t>(std::clamp(value.get<double>(), -kLimit, kLimit)));
    }
  }
  return true;
}

int32_t OAuthTimeoutMs(int32_t readTimeoutMs) {
  return readTimeoutMs > 0 ? std::min(readTimeoutMs, kMaxOAuthTimeoutMs) : kMaxOAuthTimeoutMs;
}

TOAuthAnswer PostOAuthForm(const std::string& url, const TFormFields& fields, int32_t readTimeoutMs) {
  static TCurlInit init;
  const int32_t timeoutMs = OAuthTimeoutMs(readTimeoutMs);
  const TPeerName peerName = PeerNameOf(url);
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) throw EOAuthError("Die HTTP-Bibliothek (libcurl) konnte nicht gestartet werden.");
  const std::string body = FormBody(fields);
  std::string answer;
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  // Tokens travel only over verified HTTPS, never to a plain or other scheme, and no
  // redirect may carry the form elsewhere.
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(handle, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  SetTrust(handle);
  curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, RequireSubjectAltName);
  curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, &peerName);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutMs));
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));
  curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  curl_slist* headers = curl_slist_append(nullptr, "Accept: application/json");
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> headerList(headers, curl_slist_free_all);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer);

  const CURLcode code = curl_easy_perform(handle);
  if (code != CURLE_OK) throw EOAuthError(TransportMessage(code, url, timeoutMs));
  TOAuthAnswer result;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &result.status);
  if (!ParseFlatJsonObject(answer, result)) {
    throw EOAuthError("Die Antwort des Anmeldeservers " + HostOfUrl(url) + " (HTTP " + std::to_string(result.status) +
                      ") ist kein gültiges JSON-Objekt.");
  }
  return result;
}
