// libvelquint-https.so: the HTTPS requests through libcurl with OpenSSL, under the program's
// trust policy, which the program hands in with each request.
#include <curl/curl.h>

#include <memory>
#include <utility>

#include "platform/posix/HttpsModule.h"

namespace {

struct TCurlInit {
  TCurlInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

struct TBody {
  std::string text;
  size_t limit;
};

size_t Collect(char* data, size_t size, size_t count, void* target) {
  auto* body = static_cast<TBody*>(target);
  const size_t bytes = size * count;
  if (body->text.size() + bytes > body->limit) return 0;  // ends the transfer with an error
  body->text.append(data, bytes);
  return bytes;
}

// What the server's certificate is checked against: the URL's host, an address without
// brackets; the roots to trust; and the program's policy, which puts them on the context.
struct TPeer {
  std::string host;
  const TTlsTrust* trust = nullptr;
  TApplyTlsPolicy applyPolicy = nullptr;
};

TPeer PeerOf(const THttpsRequest& request, TApplyTlsPolicy applyPolicy) {
  TPeer peer;
  peer.trust = &request.trust;
  peer.applyPolicy = applyPolicy;
  std::unique_ptr<CURLU, void (*)(CURLU*)> parsed(curl_url(), curl_url_cleanup);
  char* host = nullptr;
  if (parsed && curl_url_set(parsed.get(), CURLUPART_URL, request.url.c_str(), 0) == CURLUE_OK &&
      curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK) {
    peer.host = host;
    curl_free(host);
  }
  if (peer.host.size() > 2 && peer.host.front() == '[' && peer.host.back() == ']')
    peer.host = peer.host.substr(1, peer.host.size() - 2);
  return peer;
}

// Hands libcurl's OpenSSL context to the program's policy (HttpsModule.h). On Debian the
// module's libcurl symbols carry the OpenSSL flavour's version (CURL_OPENSSL_4), so the loader
// refuses a libcurl on another TLS library, which would pass a context of another kind here.
CURLcode ApplyPolicy(CURL*, void* sslContext, void* peerData) {
  const auto* peer = static_cast<const TPeer*>(peerData);
  switch (peer->applyPolicy(static_cast<SSL_CTX*>(sslContext), *peer->trust, peer->host)) {
    case TTlsContextSetup::Done: return CURLE_OK;
    case TTlsContextSetup::RootsUnreadable: return CURLE_SSL_CACERT_BADFILE;
    case TTlsContextSetup::HostNotSet: return CURLE_SSL_CERTPROBLEM;
  }
  return CURLE_SSL_CERTPROBLEM;
}

THttpsFailure FailureOf(CURLcode code) {
  switch (code) {
    case CURLE_OK: return THttpsFailure::None;
    case CURLE_OPERATION_TIMEDOUT: return THttpsFailure::TimedOut;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST: return THttpsFailure::Unreachable;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE: return THttpsFailure::Untrusted;
    case CURLE_UNSUPPORTED_PROTOCOL: return THttpsFailure::NotHttps;
    default: return THttpsFailure::Failed;
  }
}

THttpsAnswer Send(const THttpsRequest& request, TApplyTlsPolicy applyPolicy) {
  static TCurlInit init;
  THttpsAnswer answer;
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  CURL* handle = curl.get();
  // The policy must reach the TLS context: a libcurl without the OpenSSL callback cannot serve.
  if (!curl || curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, ApplyPolicy) != CURLE_OK) {
    answer.failure = THttpsFailure::NoLibrary;
    answer.detail =
        "libcurl lässt sich nicht starten oder ist ohne OpenSSL gebaut. Abhilfe: das Paket \"libcurl4\" "
        "(libcurl mit OpenSSL) installieren.";
    return answer;
  }
  const TPeer peer = PeerOf(request, applyPolicy);
  TBody body{{}, request.maxBodyBytes};
  curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, &peer);
  curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  // libcurl's own checks stay on; its bundle is not loaded, the policy brings the roots.
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(handle, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  const auto timeoutMs = static_cast<long>(request.timeout.count());
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, timeoutMs);
  if (request.method == THttpsMethod::Post) {
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.form.c_str());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.form.size()));
  }
  curl_slist* headers = nullptr;
  if (!request.accept.empty()) headers = curl_slist_append(headers, ("Accept: " + request.accept).c_str());
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> headerList(headers, curl_slist_free_all);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);

  const CURLcode code = curl_easy_perform(handle);
  answer.failure = FailureOf(code);
  if (code != CURLE_OK) {
    answer.detail = curl_easy_strerror(code);
    return answer;
  }
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &answer.status);
  answer.body = std::move(body.text);
  return answer;
}

}  // namespace

extern "C" const THttpsModule VqHttpsModule = {&Send};
