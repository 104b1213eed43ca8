#pragma once
// The HTTP side of OAuth: a form posted to a provider's endpoint over verified HTTPS
// (platform/HttpsRequest.h), and its flat JSON answer read into fields. Every failure becomes EOAuthError
// with a German message that names the cause; no secret ever appears in one.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/VqException.h"

VQ_DECLARE_EXCEPTION(EOAuthError, EVqException);

using TFormFields = std::vector<std::pair<std::string, std::string>>;

struct TOAuthAnswer {
  long status = 0;
  // The top-level string and number members of the JSON object, numbers as their text (a
  // whole number; a fraction is cut, a value beyond 64 bits kept in digits).
  std::map<std::string, std::string> fields;
  std::set<std::string> strings;  // the names of the members that were JSON strings
  bool Has(const std::string& name) const { return fields.count(name) != 0; }
  bool IsString(const std::string& name) const { return strings.count(name) != 0; }
  std::string Get(const std::string& name) const;
};

// The longest any one OAuth request may take: a read time-out of 0 ("no limit") or a
// larger one is capped here, so that a silent provider never holds a run for ever.
constexpr int32_t kMaxOAuthTimeoutMs = 60000;
// The time-out of an OAuth request for the given read time-out.
int32_t OAuthTimeoutMs(int32_t readTimeoutMs);

// Posts the fields (form-encoded) to the https URL, connecting and reading within
// OAuthTimeoutMs(timeoutMs). The server's certificate must name the host in its
// subjectAltName. The answer must be a JSON object, whatever the status; anything else throws.
TOAuthAnswer PostOAuthForm(const std::string& url, const TFormFields& fields, int32_t timeoutMs);

// A JSON text as a flat answer (fields and strings); false when it is no JSON object.
bool ParseFlatJsonObject(const std::string& text, TOAuthAnswer& answer);
// The host part of a URL, for messages.
std::string HostOfUrl(const std::string& url);
// Percent-encoding of a form or query value (RFC 3986 unreserved characters stay).
std::string UrlEncode(const std::string& text);
