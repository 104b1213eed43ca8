/*
 * Resolves a host name to the first address of one IP version, and turns a failed lookup into a
 * numbered socket exception.
 */
#include "smtp/connection/VqResolveHost.h"

#include "platform/AsciiText.h"
#include "smtp/connection/VqSocketError.h"

namespace {

// Name-service failures in the numbering of Windows Sockets.
[[noreturn]] void RaiseLookupError(const TNameLookup& lookup) {
  switch (lookup.outcome) {
    case TLookupOutcome::SystemError: VqRaiseOSError(lookup.error);
    case TLookupOutcome::NoMemory: VqRaiseSocketError(10055);
    // This outcome and the next bring the lookup's own text, because the table behind
    // VqRaiseSocketError has no entry for 11002 or 11003 and would leave the message without a
    // reason.
    case TLookupOutcome::TryAgain: throw EVqSocketError(11002, lookup.text);  // temporary failure, try again
    case TLookupOutcome::Failed: throw EVqSocketError(11003, lookup.text);    // the name service refused
    default: VqRaiseSocketError(VqWSAHostNotFound);
  }
}

}  // namespace

TSocketFamily VqSocketFamily(TVqIPVersion ipVersion) {
  return ipVersion == Vq_IPv6 ? TSocketFamily::IPv6 : TSocketFamily::IPv4;
}

bool VqIsIPAddress(const std::string& host, TVqIPVersion ipVersion) {
  return TSocketAddress::FromLiteral(VqSocketFamily(ipVersion), host, 0).has_value();
}

std::string VqResolveHost(const std::string& host, TVqIPVersion ipVersion) {
  if (SameTextAscii(host, "localhost")) return ipVersion == Vq_IPv6 ? "::1" : "127.0.0.1";
  const TNameLookup lookup = LookUpHost(host, 0, VqSocketFamily(ipVersion));
  if (lookup.outcome != TLookupOutcome::Found) RaiseLookupError(lookup);
  // front() relies on a Found outcome carrying at least one address.
  return lookup.addresses.front().IP();
}
