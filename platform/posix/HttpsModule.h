#pragma once
// The door to libvelquint-https.so, the module that holds the program's use of libcurl
// (OptionalLibrary.h says why it is a module). The module sends; the program keeps the TLS
// trust policy and hands it in, so the module needs nothing of the program but this header.
#include <string>

#include "platform/HttpsRequest.h"

// How putting the policy on the TLS context of a request went.
enum class TTlsContextSetup { Done, RootsUnreadable, HostNotSet };

// Puts the program's trust policy on libcurl's OpenSSL context for a request to host (a name,
// or an address without brackets); the module calls it from libcurl's SSL-context callback.
using TApplyTlsPolicy = TTlsContextSetup (*)(SSL_CTX* context, const TTlsTrust& trust, const std::string& host);

struct THttpsModule {
  THttpsAnswer (*send)(const THttpsRequest& request, TApplyTlsPolicy applyPolicy);
};

// The module's one exported symbol.
extern "C" const THttpsModule VqHttpsModule;
constexpr const char* kHttpsModuleTable = "VqHttpsModule";
