#pragma once
// Where a socket connects or binds, in the system's own form, and the name lookup that finds
// such addresses. It only carries out: which name means which address ("localhost") and what a
// failed lookup means for the user are the callers'.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// IP version 4 or 6, or a local (unix-domain) socket named by a path.
enum class TSocketFamily { IPv4, IPv6, Local };

class TSocketAddress {
 public:
  // A literal address of the family ("192.0.2.1", "2001:db8::1"); none when ip is not one.
  static std::optional<TSocketAddress> FromLiteral(TSocketFamily family, const std::string& ip, uint16_t port);
  // Any local address of the family, so that the system picks one.
  static TSocketAddress Any(TSocketFamily family, uint16_t port);
  // The loopback address of IP version 4, 127.0.0.1.
  static TSocketAddress Loopback(uint16_t port);
  // A local socket at path, or with abstractName by that name outside the file system; none
  // when the name is too long or the system has no such names.
  static std::optional<TSocketAddress> Local(const std::string& path, bool abstractName);

  TSocketFamily Family() const;
  // The address as text ("127.0.0.1", "::1"); empty for a local socket.
  std::string IP() const;
  uint16_t Port() const;

  // The system's form, for the implementation of the socket calls.
  const void* Data() const { return bytes_.data(); }
  void* Data() { return bytes_.data(); }
  unsigned Size() const { return size_; }
  void SetSize(unsigned size) { size_ = size; }
  static constexpr unsigned kCapacity = 128;

 private:
  alignas(8) std::array<unsigned char, kCapacity> bytes_{};
  unsigned size_ = 0;
};

// How a name lookup ended. `Found`: at least one address; `NoSuchName`: the name has no
// address of the family; `TryAgain`: a temporary failure of the name service; `Failed`: the
// name service refused for another reason; `SystemError`: a system call failed (errno in `error`).
enum class TLookupOutcome { Found, NoSuchName, TryAgain, NoMemory, SystemError, Failed };

struct TNameLookup {
  TLookupOutcome outcome = TLookupOutcome::Found;
  std::vector<TSocketAddress> addresses;  // in the order the name service gave them
  int error = 0;                          // SystemError: errno value
  std::string text;                       // the name service's own words for the failure
};

// The stream-socket addresses of host at port; with a family only those of that family.
TNameLookup LookUpHost(const std::string& host, uint16_t port, std::optional<TSocketFamily> family);
