/*
 * Scans a server's JSON refusal by hand for its top-level status and turns that status into a
 * German text for the user. The helpers share one position, passed by reference, and each leaves
 * it behind what it consumed. They compare it with the text's size before reading, so a truncated
 * or malformed challenge ends the scan with an empty status instead of an exception.
 */
#include "sasl/OAuthErrorChallenge.h"

#include <cctype>

namespace {

void SkipBlanks(std::string_view text, size_t& at) {
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
}

// A JSON string starting at the quote; escapes are kept as written except \" and \\,
// enough for the short codes servers send.
std::string ReadString(std::string_view text, size_t& at) {
  std::string value;
  // The position must be on the opening quote, which the first increment steps over. After a
  // backslash the next character is taken as it is, so an escaped quote does not end the string.
  for (++at; at < text.size() && text[at] != '"'; ++at) {
    if (text[at] == '\\' && at + 1 < text.size()) ++at;
    value.push_back(text[at]);
  }
  // Steps over the closing quote. In an unterminated string this leaves the position one past the
  // size, which is why the callers test with >= and not ==.
  ++at;
  return value;
}

// Skips one value of any kind: nested objects and arrays are counted, strings stepped over.
void SkipValue(std::string_view text, size_t& at) {
  int depth = 0;
  while (at < text.size()) {
    char c = text[at];
    if (c == '"') {
      ReadString(text, at);
      if (depth == 0) return;
      continue;
    }
    if (c == '{' || c == '[') ++depth;
    if (c == '}' || c == ']') {
      // A closing bracket at depth 0 belongs to the enclosing object, so it stays unread and the
      // caller, finding no comma there, stops. For [1,{"b":2}], the depth runs 1, 2, 1, 0 and the
      // position ends on the comma after the array.
      if (depth == 0) return;
      if (--depth == 0) {
        ++at;
        return;
      }
    }
    if (c == ',' && depth == 0) return;
    ++at;
  }
}

}  // namespace

std::string VqOAuthErrorStatus(std::string_view json) {
  size_t at = 0;
  SkipBlanks(json, at);
  if (at >= json.size() || json[at] != '{') return {};
  ++at;
  while (true) {
    SkipBlanks(json, at);
    if (at >= json.size() || json[at] != '"') return {};
    const std::string key = ReadString(json, at);
    SkipBlanks(json, at);
    if (at >= json.size() || json[at] != ':') return {};
    ++at;
    SkipBlanks(json, at);
    if (at >= json.size()) return {};
    if (key == "status") {
      if (json[at] == '"') return ReadString(json, at);
      // An unquoted value is taken as its leading run of letters and digits: 401} gives "401",
      // while a nested object gives an empty string.
      size_t end = at;
      while (end < json.size() && std::isalnum(static_cast<unsigned char>(json[end]))) ++end;
      return std::string(json.substr(at, end - at));
    }
    SkipValue(json, at);
    SkipBlanks(json, at);
    if (at >= json.size() || json[at] != ',') return {};
    ++at;
  }
}

std::string VqOAuthRefusalExplanation(const std::string& status) {
  // An empty status counts as a rejected token, so a refusal without a usable challenge still
  // leads to the advice to log in again.
  if (status == "401" || status == "invalid_token" || status.empty())
    return "Der Anmelde-Token wurde abgelehnt (abgelaufen oder widerrufen). Bitte neu anmelden: die "
           "OAuth-Anmeldung des Accounts erneuern.";
  if (status == "403" || status == "insufficient_scope")
    return "Der Anmelde-Token erlaubt das Senden von E-Mail nicht (fehlende Berechtigung). Bitte neu "
           "anmelden und dabei den Zugriff auf E-Mail (SMTP) erlauben.";
  if (status == "400" || status == "invalid_request")
    return "Der Server hat die OAuth-Anmeldung als fehlerhaft abgewiesen. Bitte prüfen, ob der "
           "Benutzername des Accounts das Postfach ist, für das der Token ausgestellt wurde.";
  return "Der Server hat die OAuth-Anmeldung abgelehnt (Status \"" + status + "\"). Bitte neu anmelden.";
}
