#include "sasl/VqSASLLogin.h"

std::optional<std::string> TVqSASLLogin::InitialResponse(const std::string&, const std::string&) {
  return GetUsername();
}

std::string TVqSASLLogin::FirstResponse(const std::string&, const std::string&, const std::string&) {
  return GetUsername();
}

std::string TVqSASLLogin::NextResponse(const std::string&, const std::string&, const std::string&) {
  return GetPassword();
}
