#include "smtp/connection/VqResolveHost.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <memory>

#include "platform/AsciiText.h"
#include "smtp/connection/VqSocketError.h"

namespace {

int Family(TVqIPVersion ipVersion) { return ipVersion == Vq_IPv6 ? AF_INET6 : AF_INET; }

// Name-service failures in the numbering of Windows Sockets.
[[noreturn]] void RaiseLookupError(int code) {
  switch (code) {
    case EAI_NONAME:
    case EAI_NODATA:
    case EAI_ADDRFAMILY: VqRaiseSocketError(VqWSAHostNotFound);
    case EAI_SYSTEM: VqRaiseOSError(errno);
    case EAI_MEMORY: VqRaiseSocketError(10055);
    case EAI_AGAIN: throw EVqSocketError(11002, gai_strerror(code));  // temporary failure, try again
    default: throw EVqSocketError(11003, gai_strerror(code));         // the name service refused
  }
}

}  // namespace

bool VqIsIPAddress(const std::string& host, TVqIPVersion ipVersion) {
  unsigned char address[sizeof(in6_addr)];
  return inet_pton(Family(ipVersion), host.c_str(), address) == 1;
}

std::string VqResolveHost(const std::string& host, TVqIPVersion ipVersion) {
  if (SameTextAscii(host, "localhost")) return ipVersion == Vq_IPv6 ? "::1" : "127.0.0.1";
  addrinfo hints{};
  hints.ai_family = Family(ipVersion);
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int code = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (code != 0) RaiseLookupError(code);
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, freeaddrinfo);
  if (found == nullptr) VqRaiseSocketError(VqWSAHostNotFound);
  char text[INET6_ADDRSTRLEN] = {};
  const void* address = found->ai_family == AF_INET6
                            ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(found->ai_addr)->sin6_addr)
                            : static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr);
  inet_ntop(found->ai_family, address, text, sizeof text);
  return text;
}
