/*
 * Answers a CRAM challenge with the user name, a blank and the challenge's keyed digest in
 * hexadecimal. The base class builds the reply, and each derived class chooses the HMAC through
 * KeyedDigest.
 */
#include "sasl/VqSASLCRAM.h"

#include "platform/HexText.h"
#include "sasl/VqDigest.h"
#include "sasl/VqHMAC.h"

namespace {

// The rvalue parameter lets callers pass a temporary, so each digest gets a fresh HMAC object and
// no key is kept between logins.
std::string HexHMAC(TVqHMAC&& hmac, const std::string& key, const std::string& message) {
  hmac.SetKey(key);
  return HexText(hmac.HashValue(message));
}

}  // namespace

std::string TVqSASLCRAMBase::FirstResponse(const std::string& challenge, const std::string&, const std::string&) {
  // An empty challenge is answered with an empty response, before the user name or password is
  // asked for.
  if (challenge.empty()) return {};
  return GetUsername() + " " + KeyedDigest(GetPassword(), challenge);
}

bool TVqSASLCRAMMD5::CanStart() const { return !VqFIPSModeEnabled(); }

std::string TVqSASLCRAMMD5::KeyedDigest(const std::string& password, const std::string& challenge) const {
  return HexHMAC(TVqHMACMD5(), password, challenge);
}

std::string TVqSASLCRAMSHA1::KeyedDigest(const std::string& password, const std::string& challenge) const {
  return HexHMAC(TVqHMACSHA1(), password, challenge);
}
