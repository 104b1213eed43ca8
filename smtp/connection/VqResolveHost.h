#pragma once
// Host names to addresses for the socket transport.
#include <string>

#include "platform/SocketAddress.h"
#include "smtp/connection/VqIOHandler.h"  // TVqIPVersion, TVqReuseSocket

// The socket family of an IP version.
TSocketFamily VqSocketFamily(TVqIPVersion ipVersion);

// True when host is a literal address of the family, used without a lookup.
bool VqIsIPAddress(const std::string& host, TVqIPVersion ipVersion);

// The first address of the family for a host name, as text. "localhost" in any case
// is the loopback address without asking the name service. Raises EVqSocketError
// (11001 "Host not found." for a name that does not exist).
std::string VqResolveHost(const std::string& host, TVqIPVersion ipVersion);
