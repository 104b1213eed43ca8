#pragma once
// ANONYMOUS (RFC 4505) and EXTERNAL (RFC 4422): one setting, sent as the only response.
#include <string>

#include "sasl/VqSASL.h"

// Base of both: answers with its one text and cannot start without it.
class TVqSASLSingleResponse : public TVqSASL {
 public:
  std::optional<std::string> InitialResponse(const std::string&, const std::string&) override { return text_; }
  std::string FirstResponse(const std::string&, const std::string&, const std::string&) override { return text_; }
  bool CanStart() const override { return !text_.empty(); }

 protected:
  std::string text_;
};

class TVqSASLAnonymous : public TVqSASLSingleResponse {
 public:
  const std::string& TraceInfo() const { return text_; }
  void SetTraceInfo(std::string traceInfo) { text_ = std::move(traceInfo); }
  std::string MechanismName() const override { return "ANONYMOUS"; }
};

class TVqSASLExternal : public TVqSASLSingleResponse {
 public:
  const std::string& AuthorizationIdentity() const { return text_; }
  void SetAuthorizationIdentity(std::string identity) { text_ = std::move(identity); }
  std::string MechanismName() const override { return "EXTERNAL"; }
};
