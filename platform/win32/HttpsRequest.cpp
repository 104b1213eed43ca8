// HTTPS requests through WinHTTP, with the server checked by the program's own trust policy
// (OpenSSL over the certificate chain the server sent) instead of WinHTTP's: the extra roots
// of the request count, and a certificate is judged the same way as on the SMTP connection.
// WinHTTP's own checks are turned off for that, and the request is sent in two steps: the
// headers, which finish the TLS handshake, then the form only once the server is trusted.
#include "platform/HttpsRequest.h"

#include <windows.h>
// after windows.h, which they need
#include <wincrypt.h>
#include <winhttp.h>
// after wincrypt.h: OpenSSL's headers take back the names wincrypt.h defines as macros
#include <openssl/err.h>
#include <openssl/x509.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <string>

#include "platform/win32/WideText.h"

namespace {

using Clock = std::chrono::steady_clock;
using THandle = std::unique_ptr<void, decltype(&WinHttpCloseHandle)>;

THandle Own(HINTERNET handle) { return THandle(handle, WinHttpCloseHandle); }

THttpsAnswer Failure(THttpsFailure failure, std::string detail) {
  THttpsAnswer answer;
  answer.failure = failure;
  answer.detail = std::move(detail);
  return answer;
}

// WinHTTP's words for its error codes live in winhttp.dll, not in the system's table.
std::string ErrorText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM |
                         FORMAT_MESSAGE_IGNORE_INSERTS,
                     GetModuleHandleW(L"winhttp.dll"), error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring words(text != nullptr ? text : L"", length);
  LocalFree(text);
  while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L' ')) words.pop_back();
  return words.empty() ? "WinHTTP error " + std::to_string(error) : Narrow(words);
}

THttpsAnswer LastFailure() {
  const DWORD error = GetLastError();
  switch (error) {
    case ERROR_WINHTTP_TIMEOUT: return Failure(THttpsFailure::TimedOut, ErrorText(error));
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
    case ERROR_WINHTTP_CANNOT_CONNECT: return Failure(THttpsFailure::Unreachable, ErrorText(error));
    case ERROR_WINHTTP_SECURE_FAILURE: return Failure(THttpsFailure::Untrusted, ErrorText(error));
    default: return Failure(THttpsFailure::Failed, ErrorText(error));
  }
}

// Every later step of the request ends by the deadline (WinHTTP bounds each step, not the whole).
bool BoundTo(HINTERNET request, Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) {
    SetLastError(ERROR_WINHTTP_TIMEOUT);
    return false;
  }
  const int ms = static_cast<int>(std::min<long long>(left, INT_MAX));
  return WinHttpSetTimeouts(request, ms, ms, ms, ms);
}

struct TX509Free {
  void operator()(X509* certificate) const { X509_free(certificate); }
  void operator()(STACK_OF(X509) * chain) const { sk_X509_pop_free(chain, X509_free); }
  void operator()(X509_STORE_CTX* context) const { X509_STORE_CTX_free(context); }
  void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};

X509* ToX509(PCCERT_CONTEXT certificate) {
  const unsigned char* bytes = certificate->pbCertEncoded;
  return d2i_X509(nullptr, &bytes, static_cast<long>(certificate->cbCertEncoded));
}

std::string OpenSslReason() {
  const unsigned long error = ERR_get_error();
  ERR_clear_error();
  char text[256] = "OpenSSL";
  if (error != 0) ERR_error_string_n(error, text, sizeof text);
  return text;
}

// Empty when the policy trusts the certificate chain the server sent for host; else why not.
std::string RefusalOf(HINTERNET request, const std::string& host, const TTlsTrust& trust) {
  PCCERT_CONTEXT leaf = nullptr;
  DWORD size = sizeof leaf;
  if (!WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &leaf, &size) || leaf == nullptr)
    return "the server sent no certificate";
  const std::unique_ptr<const CERT_CONTEXT, decltype(&CertFreeCertificateContext)> leafOwner(
      leaf, CertFreeCertificateContext);
  std::unique_ptr<X509, TX509Free> peer(ToX509(leaf));
  std::unique_ptr<STACK_OF(X509), TX509Free> sent(sk_X509_new_null());
  std::unique_ptr<SSL_CTX, TX509Free> policy(SSL_CTX_new(TLS_client_method()));
  std::unique_ptr<X509_STORE_CTX, TX509Free> check(X509_STORE_CTX_new());
  if (!peer || !sent || !policy || !check) return OpenSslReason();
  // The certificates the server sent besides its own, for the way to a trusted root.
  for (PCCERT_CONTEXT other = nullptr; (other = CertEnumCertificatesInStore(leaf->hCertStore, other)) != nullptr;)
    if (X509* x509 = ToX509(other); x509 == nullptr || !sk_X509_push(sent.get(), x509)) X509_free(x509);
  if (!ApplyTlsTrust(policy.get(), trust) ||
      RequireTlsPeerName(SSL_CTX_get0_param(policy.get()), host, IsAddressLiteral(host)) != 1 ||
      X509_STORE_CTX_init(check.get(), SSL_CTX_get_cert_store(policy.get()), peer.get(), sent.get()) != 1 ||
      X509_STORE_CTX_set_default(check.get(), "ssl_server") != 1 ||
      X509_VERIFY_PARAM_set1(X509_STORE_CTX_get0_param(check.get()), SSL_CTX_get0_param(policy.get())) != 1)
    return OpenSslReason();
  if (X509_verify_cert(check.get()) == 1) return {};
  return X509_verify_cert_error_string(X509_STORE_CTX_get_error(check.get()));
}

// TLS 1.2 at least, as the policy wants (an option of the session).
bool RequireTls12(HINTERNET session) {
  constexpr DWORD kTls13 = 0x00002000;  // WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3, unknown to older headers
  DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | kTls13;
  if (WinHttpSetOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) return true;
  protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;  // a Windows without TLS 1.3
  return WinHttpSetOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols);
}

// WinHTTP's certificate checks, all replaced by RefusalOf.
bool HandOverTrust(HINTERNET request) {
  DWORD ignore = SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_DATE_INVALID |
                 SECURITY_FLAG_IGNORE_CERT_CN_INVALID | SECURITY_FLAG_IGNORE_CERT_WRONG_USAGE;
  return WinHttpSetOption(request, WINHTTP_OPTION_SECURITY_FLAGS, &ignore, sizeof ignore);
}

bool NeverRedirect(HINTERNET request) {
  DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  return WinHttpSetOption(request, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
}

struct TTarget {
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring path;  // with the query
};

std::optional<TTarget> HttpsTarget(const std::wstring& url) {
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = DWORD(-1);
  if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts) || parts.nScheme != INTERNET_SCHEME_HTTPS) return std::nullopt;
  TTarget target;
  target.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  target.port = parts.nPort;
  target.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  target.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (target.path.empty()) target.path = L"/";
  return target;
}

std::string Unbracketed(std::string host) {
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return host;
}

}  // namespace

THttpsAnswer SendHttpsRequest(const THttpsRequest& request) {
  const auto deadline = Clock::now() + request.timeout;
  const std::optional<TTarget> target = HttpsTarget(Widen(request.url));
  if (!target) return Failure(THttpsFailure::NotHttps, "only https addresses are used");
  // The system's proxy settings, as every Windows program takes them.
  const THandle session = Own(
      WinHttpOpen(L"Velquint", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return Failure(THttpsFailure::NoLibrary, "WinHTTP");
  if (!RequireTls12(session.get())) return LastFailure();
  const THandle connection = Own(WinHttpConnect(session.get(), target->host.c_str(), target->port, 0));
  if (!connection) return LastFailure();
  const wchar_t* method = request.method == THttpsMethod::Post ? L"POST" : L"GET";
  const THandle exchange =
      Own(WinHttpOpenRequest(connection.get(), method, target->path.c_str(), nullptr, WINHTTP_NO_REFERER,
                             WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
  HINTERNET handle = exchange.get();
  if (!handle || !HandOverTrust(handle) || !NeverRedirect(handle)) return LastFailure();

  std::wstring headers;
  if (request.method == THttpsMethod::Post) headers += L"Content-Type: application/x-www-form-urlencoded\r\n";
  if (!request.accept.empty()) headers += L"Accept: " + Widen(request.accept) + L"\r\n";
  const DWORD formBytes = request.method == THttpsMethod::Post ? static_cast<DWORD>(request.form.size()) : 0;
  if (!BoundTo(handle, deadline) ||
      !WinHttpSendRequest(handle, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                          headers.empty() ? 0 : DWORD(-1), WINHTTP_NO_REQUEST_DATA, 0, formBytes, 0))
    return LastFailure();
  if (std::string refusal = RefusalOf(handle, Unbracketed(Narrow(target->host)), request.trust); !refusal.empty())
    return Failure(THttpsFailure::Untrusted, refusal);
  DWORD written = 0;
  if (formBytes > 0 && (!BoundTo(handle, deadline) ||
                        !WinHttpWriteData(handle, request.form.data(), formBytes, &written) || written != formBytes))
    return LastFailure();
  if (!BoundTo(handle, deadline) || !WinHttpReceiveResponse(handle, nullptr)) return LastFailure();

  THttpsAnswer answer;
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!WinHttpQueryHeaders(handle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                           &status, &size, WINHTTP_NO_HEADER_INDEX))
    return LastFailure();
  answer.status = static_cast<long>(status);
  char buffer[8192];
  for (DWORD got = 0;; answer.body.append(buffer, got)) {
    if (!BoundTo(handle, deadline) || !WinHttpReadData(handle, buffer, sizeof buffer, &got)) return LastFailure();
    if (got == 0) break;
    if (answer.body.size() + got > request.maxBodyBytes)
      return Failure(THttpsFailure::Failed,
                     "the answer is longer than " + std::to_string(request.maxBodyBytes) + " bytes");
  }
  return answer;
}
