// The HTTPS requests through libcurl, loaded with its module at the first request: an account
// that requests no tokens never maps libcurl and what it brings.
#include "platform/HttpsRequest.h"

#include "platform/ModulePlaces.h"
#include "platform/posix/HttpsModule.h"
#include "platform/posix/OptionalLibrary.h"

namespace {

constexpr TOptionalLibrary kCurl = {"libvelquint-https.so", kHttpsModuleTable, "libcurl", "libcurl4"};

// libcurl's context gets the program's trust policy in place of libcurl's own choices: its
// built-in bundle and a subject's common name when a certificate has no subjectAltName.
TTlsContextSetup ApplyPolicy(SSL_CTX* context, const TTlsTrust& trust, const std::string& host) {
  if (!ApplyTlsTrust(context, trust)) return TTlsContextSetup::RootsUnreadable;
  return RequireTlsPeerName(SSL_CTX_get0_param(context), host, IsAddressLiteral(host)) == 1
             ? TTlsContextSetup::Done
             : TTlsContextSetup::HostNotSet;
}

}  // namespace

THttpsAnswer SendHttpsRequest(const THttpsRequest& request) {
  // Loaded once for the process, or found missing once.
  static const TLibraryTable<THttpsModule> curl = LoadLibraryTable<THttpsModule>(kCurl, ModuleFolders());
  if (curl.table != nullptr) return curl.table->send(request, ApplyPolicy);
  THttpsAnswer answer;
  answer.failure = THttpsFailure::NoLibrary;
  answer.detail = curl.problem;
  return answer;
}
