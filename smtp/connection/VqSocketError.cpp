/*
 * Brings socket failures into one numbering, that of Windows Sockets, and raises them as
 * exceptions. VqRaiseOSError translates an errno with VqSocketErrorNumber and passes the result to
 * VqRaiseSocketError, which finds the text and throws. For example, ECONNREFUSED becomes 10061 and
 * ends as "Socket Error # 10061", CR LF, "Connection refused." Both tables are built on first use
 * and only read afterwards.
 */
#include "smtp/connection/VqSocketError.h"

#include <cerrno>
#include <cstring>
#include <unordered_map>

#include "platform/SocketErrno.h"

namespace {

const std::unordered_map<int, const char*>& ErrorTexts() {
  static const std::unordered_map<int, const char*> texts = {
      {10004, "Interrupted system call."},
      {10009, "Bad file number."},
      {10013, "Access denied."},
      {10014, "Buffer fault."},
      {10022, "Invalid argument."},
      {10024, "Too many open files."},
      {10035, "Operation would block."},
      {10036, "Operation now in progress."},
      {10037, "Operation already in progress."},
      {10038, "Socket operation on non-socket."},
      {10039, "Destination address required."},
      {10040, "Message too long."},
      {10041, "Protocol wrong type for socket."},
      {10042, "Bad protocol option."},
      {10043, "Protocol not supported."},
      {10044, "Socket type not supported."},
      {10045, "Operation not supported on socket."},
      {10046, "Protocol family not supported."},
      {10047, "Address family not supported by protocol family."},
      {10048, "Address already in use."},
      {10049, "Cannot assign requested address."},
      {10050, "Network is down."},
      {10051, "Network is unreachable."},
      {10052, "Net dropped connection or reset."},
      {10053, "Software caused connection abort."},
      {10054, "Connection reset by peer."},
      {10055, "No buffer space available."},
      {10056, "Socket is already connected."},
      {10057, "Socket is not connected."},
      {10058, "Cannot send or receive after socket is closed."},
      {10059, "Too many references, cannot splice."},
      {10060, "Connection timed out."},
      {10061, "Connection refused."},
      {10062, "Too many levels of symbolic links."},
      {10063, "File name too long."},
      {10064, "Host is down."},
      {10065, "No route to host."},
      {10066, "Directory not empty"},
      {11001, "Host not found."},
  };
  return texts;
}

// Different errno values can share a number: EPIPE and kErrnoShutDown both give 10058, EAGAIN and
// ETIMEDOUT both give 10060. The original errno therefore cannot be recovered from the number.
const std::unordered_map<int, int>& ErrnoNumbers() {
  // EAGAIN is what a blocking call reports when its time-out (TStreamSocket::SetTimeouts) expires.
  static const std::unordered_map<int, int> numbers = {
      {EINTR, 10004},           {EBADF, 10009},
      {EACCES, 10013},          {EFAULT, 10014},
      {EINVAL, 10022},          {EMFILE, 10024},
      {EAGAIN, 10060},          {EINPROGRESS, 10036},
      {EALREADY, 10037},        {ENOTSOCK, 10038},
      {EDESTADDRREQ, 10039},    {EMSGSIZE, 10040},
      {EPROTOTYPE, 10041},      {ENOPROTOOPT, 10042},
      {EPROTONOSUPPORT, 10043}, {kErrnoSocketTypeNotSupported, 10044},
      {EOPNOTSUPP, 10045},      {kErrnoProtocolFamilyNotSupported, 10046},
      {EAFNOSUPPORT, 10047},    {EADDRINUSE, 10048},
      {EADDRNOTAVAIL, 10049},   {ENETDOWN, 10050},
      {ENETUNREACH, 10051},     {ENETRESET, 10052},
      {ECONNABORTED, 10053},    {ECONNRESET, 10054},
      {ENOBUFS, 10055},         {EISCONN, 10056},
      {ENOTCONN, 10057},        {kErrnoShutDown, 10058},
      {EPIPE, 10058},           {kErrnoTooManyReferences, 10059},
      {ETIMEDOUT, 10060},       {ECONNREFUSED, 10061},
      {ELOOP, 10062},           {ENAMETOOLONG, 10063},
      {kErrnoHostDown, 10064},  {EHOSTUNREACH, 10065},
      {ENOTEMPTY, 10066},
  };
  return numbers;
}

}  // namespace

// With an empty text the message still ends in CR LF after the number.
EVqSocketError::EVqSocketError(int number, const std::string& text)
    : EVqException("Socket Error # " + std::to_string(number) + "\r\n" + text), number_(number) {}

std::string VqSocketErrorText(int number) {
  // An unknown number gives an empty text rather than an error; 11002, for one, is not in the
  // table.
  auto found = ErrorTexts().find(number);
  return found == ErrorTexts().end() ? std::string() : std::string(found->second);
}

int VqSocketErrorNumber(int errnum) {
  // An errno without an entry passes through unchanged, and VqSocketErrorDescription then hands it
  // to strerror if it is below 10000.
  auto found = ErrnoNumbers().find(errnum);
  return found == ErrnoNumbers().end() ? errnum : found->second;
}

std::string VqSocketErrorDescription(int number) {
  // Numbers below 10000 are taken as errno values without an entry of their own, the rest as table
  // numbers. The buffer of strerror may be overwritten by a later call, so its text is copied into
  // the returned string at once.
  return number < 10000 ? std::strerror(number) : VqSocketErrorText(number);
}

void VqRaiseSocketError(int number) {
  // 10038 has its own exception type, so a handler can tell it from other socket errors without
  // comparing numbers.
  if (number == 10038) throw EVqNotASocket(number, VqSocketErrorDescription(number));
  throw EVqSocketError(number, VqSocketErrorDescription(number));
}

void VqRaiseOSError(int errnum) { VqRaiseSocketError(VqSocketErrorNumber(errnum)); }
