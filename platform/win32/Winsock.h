#pragma once
// Windows Sockets for the socket files of the OS layer: started once per process, and their
// error codes mapped onto the errno values the socket interfaces report.

// Starts Windows Sockets 2.2 on first use; every socket call comes after one call of this.
// 0, or the errno value of the failure.
int StartWinsock();

// The errno value of a Windows Sockets error code (SocketErrno.h for those <cerrno> lacks).
int ErrnoOfSocketError(int socketError);
// The same for WSAGetLastError() of the socket call that just failed.
int LastSocketErrno();
