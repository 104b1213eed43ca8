/*
 * Builds, reads and looks up socket addresses, kept in TSocketAddress as the raw bytes of a
 * Winsock structure plus their size. Literals and the fixed addresses go through Make and Wrap,
 * local paths straight through Wrap, and the getters copy the bytes back into a sockaddr_storage
 * to read them. LookUpHost starts Winsock itself, asks the system resolver and translates its
 * codes into outcomes.
 */
#include "platform/SocketAddress.h"

#include <winsock2.h>
#include <ws2tcpip.h>
// after winsock2.h, which it needs
#include <afunix.h>

#include <cstddef>
#include <cstring>
#include <memory>

#include "platform/win32/SystemError.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Winsock.h"

namespace {

// Lets Wrap copy any Winsock address structure without checking its size.
static_assert(sizeof(sockaddr_storage) <= TSocketAddress::kCapacity);

int SystemFamily(TSocketFamily family) {
  switch (family) {
    case TSocketFamily::IPv6: return AF_INET6;
    case TSocketFamily::Local: return AF_UNIX;
    default: return AF_INET;
  }
}

// Copies rather than casts, so the bytes need no particular alignment. Size() must not exceed
// sizeof(sockaddr_storage); bytes past it read as zero.
sockaddr_storage StorageOf(const TSocketAddress& address) {
  sockaddr_storage storage{};
  std::memcpy(&storage, address.Data(), address.Size());
  return storage;
}

// A size below the full structure is for local sockets, whose path seldom fills sun_path.
template <typename SystemAddress>
TSocketAddress Wrap(const SystemAddress& system, size_t size = sizeof(SystemAddress)) {
  TSocketAddress address;
  std::memcpy(address.Data(), &system, size);
  address.SetSize(static_cast<unsigned>(size));
  return address;
}

// The ip bytes are in network order, 16 of them for IPv6 and 4 otherwise; the port is in host
// order and swapped here.
TSocketAddress Make(TSocketFamily family, const void* ip, uint16_t port) {
  if (family == TSocketFamily::IPv6) {
    sockaddr_in6 in6{};
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(port);
    std::memcpy(&in6.sin6_addr, ip, sizeof in6.sin6_addr);
    return Wrap(in6);
  }
  sockaddr_in in4{};
  in4.sin_family = AF_INET;
  in4.sin_port = htons(port);
  std::memcpy(&in4.sin_addr, ip, sizeof in4.sin_addr);
  return Wrap(in4);
}

}  // namespace

std::optional<TSocketAddress> TSocketAddress::FromLiteral(TSocketFamily family, const std::string& ip, uint16_t port) {
  if (family == TSocketFamily::Local) return std::nullopt;
  unsigned char binary[sizeof(in6_addr)] = {};
  // Only 1 means a valid literal; malformed text gives 0 and other errors -1. Host names are not
  // resolved here. The buffer fits IPv6, and IPv4 fills its first 4 bytes.
  if (inet_pton(SystemFamily(family), ip.c_str(), binary) != 1) return std::nullopt;
  return Make(family, binary, port);
}

TSocketAddress TSocketAddress::Any(TSocketFamily family, uint16_t port) {
  if (family == TSocketFamily::IPv6) return Make(family, &in6addr_any, port);
  in_addr any{};
  any.s_addr = htonl(INADDR_ANY);
  return Make(TSocketFamily::IPv4, &any, port);
}

TSocketAddress TSocketAddress::Loopback(uint16_t port) {
  in_addr loopback{};
  loopback.s_addr = htonl(INADDR_LOOPBACK);
  return Make(TSocketFamily::IPv4, &loopback, port);
}

std::optional<TSocketAddress> TSocketAddress::Local(const std::string& path, bool abstractName) {
  if (abstractName) return std::nullopt;  // Windows names local sockets by path only
  sockaddr_un local{};
  local.sun_family = AF_UNIX;
  // A path exactly as long as sun_path is refused too, so at least one zero byte follows it in the
  // structure.
  if (path.size() >= sizeof local.sun_path) return std::nullopt;
  std::memcpy(local.sun_path, path.data(), path.size());
  // The size covers the family field and the path without its terminating zero: 2 + 9 = 11 for a
  // path of nine bytes.
  return Wrap(local, offsetof(sockaddr_un, sun_path) + path.size());
}

TSocketFamily TSocketAddress::Family() const {
  switch (StorageOf(*this).ss_family) {
    case AF_INET6: return TSocketFamily::IPv6;
    case AF_UNIX: return TSocketFamily::Local;
    default: return TSocketFamily::IPv4;
  }
}

// Empty for a local socket, which has no IP address; Port() gives 0 for it likewise.
std::string TSocketAddress::IP() const {
  sockaddr_storage storage = StorageOf(*this);
  char text[INET6_ADDRSTRLEN] = {};
  if (storage.ss_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6&>(storage).sin6_addr, text, sizeof text);
  else if (storage.ss_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in&>(storage).sin_addr, text, sizeof text);
  return text;
}

uint16_t TSocketAddress::Port() const {
  const sockaddr_storage storage = StorageOf(*this);
  if (storage.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(storage).sin6_port);
  if (storage.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(storage).sin_port);
  return 0;
}

// Without a family both IPv4 and IPv6 addresses are returned, in the resolver's order. Only
// SystemError sets error, and only TryAgain and Failed carry a text.
TNameLookup LookUpHost(const std::string& host, uint16_t port, std::optional<TSocketFamily> family) {
  TNameLookup lookup;
  if (int error = StartWinsock()) {
    lookup.outcome = TLookupOutcome::SystemError, lookup.error = error;
    return lookup;
  }
  ADDRINFOW hints{};
  hints.ai_family = family ? SystemFamily(*family) : AF_UNSPEC;
  // Without a socket type the resolver may list the same address once for each type.
  hints.ai_socktype = SOCK_STREAM;
  ADDRINFOW* found = nullptr;
  // The UTF-16 form, so that a name outside the ANSI code page is looked up as given.
  const int code = GetAddrInfoW(Widen(host).c_str(), std::to_wstring(port).c_str(), &hints, &found);
  switch (code) {
    case 0: break;
    case WSAHOST_NOT_FOUND:
    case WSANO_DATA: lookup.outcome = TLookupOutcome::NoSuchName; return lookup;
    case WSA_NOT_ENOUGH_MEMORY: lookup.outcome = TLookupOutcome::NoMemory; return lookup;
    case WSATRY_AGAIN: lookup.outcome = TLookupOutcome::TryAgain, lookup.text = WindowsErrorText(code); return lookup;
    default: lookup.outcome = TLookupOutcome::Failed, lookup.text = WindowsErrorText(code); return lookup;
  }
  // The list exists only after a success, so the returns above have nothing to free.
  const std::unique_ptr<ADDRINFOW, decltype(&FreeAddrInfoW)> owner(found, FreeAddrInfoW);
  for (const ADDRINFOW* entry = found; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_addrlen > TSocketAddress::kCapacity) continue;
    TSocketAddress address;
    std::memcpy(address.Data(), entry->ai_addr, entry->ai_addrlen);
    address.SetSize(static_cast<unsigned>(entry->ai_addrlen));
    lookup.addresses.push_back(address);
  }
  // A success whose entries were all skipped counts as an unknown name, so the caller need not
  // handle a successful lookup without addresses.
  if (lookup.addresses.empty()) lookup.outcome = TLookupOutcome::NoSuchName;
  return lookup;
}
