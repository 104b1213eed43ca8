#pragma once
// The HTTP side of OAuth: a form posted to a provider's endpoint over verified HTTPS
// (libcurl), and its flat JSON answer read into fields. Every failure becomes EOAuthError
// with a German message that names the cause; no secret ever appears in one.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/VqException.h"

VQ_DECLARE_EXCEPTION(EOAuthError, EVqException);

using TFormFields = std::vector<std::pair<std::string, std::string>>;

struct TOAuthAnswer {
  long status = 0;
  // The top-level string and number members of the JSON object, numbers as their text.
  std::map<std::string, std::string> fields;
  bool Has(const std::string& name) const { return fields.count(name) != 0; }
  std::string Get(const std::string& name) const;
};

// Posts the fields (form-encoded) to the https URL, connecting and reading within timeoutMs.
// The answer must be a JSON object, whatever the status; anything else throws.
TOAuthAnswer PostOAuthForm(const std::string& url, const TFormFields& fields, int32_t timeoutMs);

// A JSON text as a flat answer; false when it is no JSON object.
bool ParseFlatJsonObject(const std::string& text, std::map<std::string, std::string>& fields);
// The host part of a URL, for messages.
std::string HostOfUrl(const std::string& url);
// Percent-encoding of a form or query value (RFC 3986 unreserved characters stay).
std::string UrlEncode(const std::string& text);
