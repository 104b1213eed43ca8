/*
 * Builds socket addresses from literals, wildcards, local paths and name lookups, and reads
 * family, IP and port back out of them. An address is held as the raw bytes of the system's own
 * sockaddr structure plus their length, so socket calls can take it as it stands. The builders
 * fill the matching system structure and copy it in, while the readers copy the bytes out to a
 * sockaddr_storage and branch on its family.
 */
#include "platform/SocketAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>

namespace {

// Wrap copies whole system structures into an address without checking their size; this keeps the
// buffer large enough for them.
static_assert(sizeof(sockaddr_storage) <= TSocketAddress::kCapacity);

int SystemFamily(TSocketFamily family) {
  switch (family) {
    case TSocketFamily::IPv6: return AF_INET6;
    case TSocketFamily::Local: return AF_UNIX;
    default: return AF_INET;
  }
}

// The copy gives the bytes the alignment the sockaddr structures need, and whatever lies past the
// address's size reads as zero.
sockaddr_storage StorageOf(const TSocketAddress& address) {
  sockaddr_storage storage{};
  std::memcpy(&storage, address.Data(), address.Size());
  return storage;
}

template <typename SystemAddress>
TSocketAddress Wrap(const SystemAddress& system, size_t size = sizeof(SystemAddress)) {
  TSocketAddress address;
  std::memcpy(address.Data(), &system, size);
  address.SetSize(static_cast<unsigned>(size));
  return address;
}

// `ip` points to bytes already in network order, 16 for IPv6 and 4 otherwise, while `port` is in
// host order: port 80 is stored as the bytes 0x00 0x50.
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
  // Sized for IPv6, so the four bytes of an IPv4 address fit too.
  unsigned char binary[sizeof(in6_addr)] = {};
  // inet_pton parses numeric addresses only and looks nothing up, so a host name gives nullopt
  // here, as does a literal of the other family.
  if (inet_pton(SystemFamily(family), ip.c_str(), binary) != 1) return std::nullopt;
  return Make(family, binary, port);
}

TSocketAddress TSocketAddress::Any(TSocketFamily family, uint16_t port) {
  if (family == TSocketFamily::IPv6) return Make(family, &in6addr_any, port);
  // INADDR_ANY is a host-order number and needs htonl, unlike in6addr_any, which is already in
  // network order.
  const in_addr any{htonl(INADDR_ANY)};
  return Make(TSocketFamily::IPv4, &any, port);
}

TSocketAddress TSocketAddress::Loopback(uint16_t port) {
  const in_addr loopback{htonl(INADDR_LOOPBACK)};
  return Make(TSocketFamily::IPv4, &loopback, port);
}

std::optional<TSocketAddress> TSocketAddress::Local(const std::string& path, bool abstractName) {
  sockaddr_un local{};
  local.sun_family = AF_UNIX;
  const size_t offset = abstractName ? 1 : 0;  // abstract names start with a NUL byte
  // The bound leaves one byte for a closing NUL: with a 108-byte sun_path, a path may have 107
  // bytes and an abstract name 106.
  if (path.size() + offset >= sizeof local.sun_path) return std::nullopt;
  std::memcpy(local.sun_path + offset, path.data(), path.size());
  // The length must be exact, because every byte it counts belongs to an abstract name. With
  // sun_path at offset 2, the abstract name "app" gives 2 + 1 + 3 = 6.
  return Wrap(local, offsetof(sockaddr_un, sun_path) + offset + path.size());
}

TSocketFamily TSocketAddress::Family() const {
  switch (StorageOf(*this).ss_family) {
    case AF_INET6: return TSocketFamily::IPv6;
    case AF_UNIX: return TSocketFamily::Local;
    default: return TSocketFamily::IPv4;
  }
}

std::string TSocketAddress::IP() const {
  const sockaddr_storage storage = StorageOf(*this);
  // Stays empty for a local address, which has no IP.
  char text[INET6_ADDRSTRLEN] = {};
  if (storage.ss_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(storage).sin6_addr, text, sizeof text);
  else if (storage.ss_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(storage).sin_addr, text, sizeof text);
  return text;
}

uint16_t TSocketAddress::Port() const {
  const sockaddr_storage storage = StorageOf(*this);
  if (storage.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(storage).sin6_port);
  if (storage.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(storage).sin_port);
  return 0;
}

TNameLookup LookUpHost(const std::string& host, uint16_t port, std::optional<TSocketFamily> family) {
  addrinfo hints{};
  hints.ai_family = family ? SystemFamily(*family) : AF_UNSPEC;
  // Without a socket type, getaddrinfo would list the same address once for each type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int code = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  TNameLookup lookup;
  switch (code) {
    case 0: break;
    case EAI_NONAME:
    case EAI_NODATA:
    case EAI_ADDRFAMILY: lookup.outcome = TLookupOutcome::NoSuchName; return lookup;
    // Only EAI_SYSTEM leaves its reason in errno; the other codes carry their meaning themselves.
    case EAI_SYSTEM: lookup.outcome = TLookupOutcome::SystemError, lookup.error = errno; return lookup;
    case EAI_MEMORY: lookup.outcome = TLookupOutcome::NoMemory; return lookup;
    case EAI_AGAIN: lookup.outcome = TLookupOutcome::TryAgain, lookup.text = gai_strerror(code); return lookup;
    default: lookup.outcome = TLookupOutcome::Failed, lookup.text = gai_strerror(code); return lookup;
  }
  // Frees the list on leaving the function, also if push_back throws.
  const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, freeaddrinfo);
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_addrlen > TSocketAddress::kCapacity) continue;
    TSocketAddress address;
    std::memcpy(address.Data(), entry->ai_addr, entry->ai_addrlen);
    address.SetSize(entry->ai_addrlen);
    lookup.addresses.push_back(address);
  }
  // A lookup that succeeded but left no address that fits counts as an unknown name, so a
  // successful outcome comes with at least one address.
  if (lookup.addresses.empty()) lookup.outcome = TLookupOutcome::NoSuchName;
  return lookup;
}
