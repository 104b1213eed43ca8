/*
 * Starts Windows Sockets and turns its error codes into errno values. A failed start and a failed
 * socket call go through the same table, the first with the code WSAStartup returned, the second
 * with the thread's last socket error. A code outside the table becomes EIO.
 */
#include "platform/win32/Winsock.h"

#include <winsock2.h>

#include <cerrno>

#include "platform/SocketErrno.h"

namespace {

struct TErrorPair {
  int socketError;
  int errnoValue;
};

// The reverse of what the SMTP connection shows the user (smtp/connection/VqSocketError), so
// that a Windows code comes back there as the same number.
constexpr TErrorPair kErrors[] = {
    {WSAEINTR, EINTR},
    {WSAEBADF, EBADF},
    {WSAEACCES, EACCES},
    {WSAEFAULT, EFAULT},
    {WSAEINVAL, EINVAL},
    {WSAEMFILE, EMFILE},
    {WSAEWOULDBLOCK, EWOULDBLOCK},
    {WSAEINPROGRESS, EINPROGRESS},
    {WSAEALREADY, EALREADY},
    {WSAENOTSOCK, ENOTSOCK},
    {WSAEDESTADDRREQ, EDESTADDRREQ},
    {WSAEMSGSIZE, EMSGSIZE},
    {WSAEPROTOTYPE, EPROTOTYPE},
    {WSAENOPROTOOPT, ENOPROTOOPT},
    {WSAEPROTONOSUPPORT, EPROTONOSUPPORT},
    {WSAESOCKTNOSUPPORT, kErrnoSocketTypeNotSupported},
    {WSAEOPNOTSUPP, EOPNOTSUPP},
    {WSAEPFNOSUPPORT, kErrnoProtocolFamilyNotSupported},
    {WSAEAFNOSUPPORT, EAFNOSUPPORT},
    {WSAEADDRINUSE, EADDRINUSE},
    {WSAEADDRNOTAVAIL, EADDRNOTAVAIL},
    {WSAENETDOWN, ENETDOWN},
    {WSAENETUNREACH, ENETUNREACH},
    {WSAENETRESET, ENETRESET},
    {WSAECONNABORTED, ECONNABORTED},
    {WSAECONNRESET, ECONNRESET},
    {WSAENOBUFS, ENOBUFS},
    {WSAEISCONN, EISCONN},
    {WSAENOTCONN, ENOTCONN},
    {WSAESHUTDOWN, kErrnoShutDown},
    {WSAETOOMANYREFS, kErrnoTooManyReferences},
    {WSAETIMEDOUT, ETIMEDOUT},
    {WSAECONNREFUSED, ECONNREFUSED},
    {WSAELOOP, ELOOP},
    {WSAENAMETOOLONG, ENAMETOOLONG},
    {WSAEHOSTDOWN, kErrnoHostDown},
    {WSAEHOSTUNREACH, EHOSTUNREACH},
    {WSAENOTEMPTY, ENOTEMPTY},
    {WSA_NOT_ENOUGH_MEMORY, ENOMEM},
    {WSA_OPERATION_ABORTED, EINTR},
};

}  // namespace

// The static initializer runs once, even when several threads arrive together. Later calls reuse
// its result, so a failed start is reported again rather than retried.
int StartWinsock() {
  // Never cleaned up: sockets live until the process ends, and Windows frees them then.
  static const int started = [] {
    WSADATA data;
    // WSAStartup returns its error code directly; WSAGetLastError cannot be asked while Windows
    // Sockets is not started.
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  // Success is tested before the lookup, because 0 is not in the table and would come back as EIO.
  return started == 0 ? 0 : ErrnoOfSocketError(started);
}

int ErrnoOfSocketError(int socketError) {
  for (const TErrorPair& pair : kErrors)
    if (pair.socketError == socketError) return pair.errnoValue;
  return EIO;
}

int LastSocketErrno() { return ErrnoOfSocketError(WSAGetLastError()); }
