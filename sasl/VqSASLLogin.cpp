/*
 * Answers every challenge after the user name with the password, whatever the prompt says.
 */
#include "sasl/VqSASLLogin.h"

std::string TVqSASLLogin::AnswerAfterUser(const std::string&) const { return GetPassword(); }
