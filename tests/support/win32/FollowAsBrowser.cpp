// The test's browser on Windows, with WinHTTP: it follows every redirect, the one from the
// provider's https page to the program's http listener on the loopback included. It trusts
// any certificate: the program's trust is under test elsewhere, not the browser's.
#include <windows.h>
#include <winhttp.h>

#include <string>

#include "tests/support/OAuthTestServer.h"

namespace {

std::wstring Wide(const std::string& text) {
  // The first call only measures, the second fills. With the length passed explicitly no
  // terminator is counted, so wide has exactly the converted characters.
  std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                      static_cast<int>(wide.size()));
  return wide;
}

// Closes its WinHTTP handle at the end of the scope. Locals go in reverse order, so the request
// closes before its connection and the connection before the session, on early returns too.
struct Handle {
  HINTERNET value;
  ~Handle() {
    if (value) WinHttpCloseHandle(value);
  }
};

}  // namespace

std::string OAuthTestServer::FollowAsBrowser(const std::string& url) {
  const std::wstring wideUrl = Wide(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  // A length of -1 with a null pointer asks for pointers into wideUrl instead of copies. So
  // wideUrl must outlive parts, and the pieces have no terminator of their own: each is read with
  // its length.
  parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(wideUrl.c_str(), 0, 0, &parts)) return "";
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  // The query is split off as extra info; without adding it back, "/a?b=1" would be requested as
  // "/a".
  const std::wstring path = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
                            std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  Handle session{WinHttpOpen(L"velquint-test-browser", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                             WINHTTP_NO_PROXY_BYPASS, 0)};
  if (!session.value) return "";
  WinHttpSetTimeouts(session.value, 30000, 30000, 30000, 30000);
  Handle connection{WinHttpConnect(session.value, host.c_str(), parts.nPort, 0)};
  const DWORD secure = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
  Handle request{connection.value ? WinHttpOpenRequest(connection.value, L"GET", path.c_str(), nullptr,
                                                       WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, secure)
                                  : nullptr};
  if (!request.value) return "";
  DWORD anyCertificate = SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_CN_INVALID |
                         SECURITY_FLAG_IGNORE_CERT_DATE_INVALID | SECURITY_FLAG_IGNORE_CERT_WRONG_USAGE;
  WinHttpSetOption(request.value, WINHTTP_OPTION_SECURITY_FLAGS, &anyCertificate, sizeof anyCertificate);
  // By default WinHTTP does not follow a redirect from https to http, so the policy has to be set
  // before the request is sent.
  DWORD redirects = WINHTTP_OPTION_REDIRECT_POLICY_ALWAYS;
  WinHttpSetOption(request.value, WINHTTP_OPTION_REDIRECT_POLICY, &redirects, sizeof redirects);
  if (!WinHttpSendRequest(request.value, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
      !WinHttpReceiveResponse(request.value, nullptr))
    return "";
  std::string page;
  for (;;) {
    char buffer[4096];
    DWORD got = 0;
    // Success with 0 bytes marks the end of the page. A failed read ends the loop as well and
    // returns what came so far.
    if (!WinHttpReadData(request.value, buffer, sizeof buffer, &got) || got == 0) break;
    page.append(buffer, got);
  }
  return page;
}
