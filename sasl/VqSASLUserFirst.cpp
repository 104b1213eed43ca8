/*
 * Opens with the user name, by either route, and leaves every later challenge to the derived
 * mechanism's AnswerAfterUser.
 */
#include "sasl/VqSASLUserFirst.h"

std::optional<std::string> TVqSASLUserFirst::InitialResponse(const std::string&, const std::string&) {
  return GetUsername();
}

std::string TVqSASLUserFirst::FirstResponse(const std::string&, const std::string&, const std::string&) {
  return GetUsername();
}

std::string TVqSASLUserFirst::NextResponse(const std::string& challenge, const std::string&, const std::string&) {
  return AnswerAfterUser(challenge);
}
