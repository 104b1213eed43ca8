#pragma once
// One HTTPS request of the program (the OAuth token requests): a GET, or a form POSTed, to an
// https address, answered with the status and the body. The server is verified by the
// program's TLS trust policy (TlsTrust.h); no other scheme is used and no redirect followed,
// so nothing sent ever travels in clear or to another place. POSIX: libcurl with OpenSSL,
// loaded at the first request (a program that sends none never maps it); an
// implementation on another TLS stack keeps these guarantees, the extra roots of `trust`
// included, and sorts its failures into the kinds below. The caller decides what a failure
// or an answer means and says so to the user.
#include <chrono>
#include <cstddef>
#include <string>

#include "platform/TlsTrust.h"

enum class THttpsMethod { Get, Post };

struct THttpsRequest {
  THttpsMethod method = THttpsMethod::Post;
  std::string url;
  std::string form;    // the POST body, already application/x-www-form-urlencoded
  std::string accept;  // the Accept header's value; empty: none
  // Connecting and the whole exchange together; a server still answering then is cut off.
  std::chrono::milliseconds timeout{60000};
  size_t maxBodyBytes = 1 << 20;  // a longer answer ends the request as Failed
  TTlsTrust trust;                // roots trusted beyond the system's
};

enum class THttpsFailure {
  None,
  NoLibrary,    // the HTTP library could not be started
  NotHttps,     // the address is not an https one
  Unreachable,  // the host name is unknown, or nothing answered on its port
  Untrusted,    // the server's certificate was refused by the trust policy
  TimedOut,     // the request took longer than its time-out
  Failed,       // anything else on the way (connection lost, answer too long, ...)
};

struct THttpsAnswer {
  THttpsFailure failure = THttpsFailure::None;
  // With a failure: the library's own words; for NoLibrary its name, or in German why it
  // could not be loaded and what to install.
  std::string detail;
  long status = 0;  // with an answer: the HTTP status, the body whatever it is
  std::string body;
};

THttpsAnswer SendHttpsRequest(const THttpsRequest& request);
