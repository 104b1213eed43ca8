#pragma once
// Socket failures as the user sees them: Windows Sockets error numbers with their
// fixed texts, so that messages read "Socket Error # 10061\r\nConnection refused.".
#include <string>

#include "platform/VqException.h"

class EVqSocketError : public EVqException {
 public:
  // The message is "Socket Error # <number>\r\n<text>".
  EVqSocketError(int number, const std::string& text);
  int LastError() const { return number_; }

 private:
  int number_;
};
// 10038: the handle is not (or no longer) a socket.
VQ_DECLARE_EXCEPTION(EVqNotASocket, EVqSocketError);

VQ_DECLARE_EXCEPTION(EVqCouldNotBindSocket, EVqException);
VQ_DECLARE_EXCEPTION(EVqConnectTimeout, EVqException);
VQ_DECLARE_EXCEPTION(EVqConnectException, EVqException);

// The socket error numbers the connection layer treats specially.
inline constexpr int VqWSAEConnAborted = 10053;
inline constexpr int VqWSAEConnReset = 10054;
inline constexpr int VqWSAEShutdown = 10058;
inline constexpr int VqWSAETimedOut = 10060;
inline constexpr int VqWSAHostNotFound = 11001;

// The fixed text of a socket error number; empty for numbers outside the table.
std::string VqSocketErrorText(int number);

// The table's text, or for a number below 10000 (an errno without a counterpart) the
// system's own text.
std::string VqSocketErrorDescription(int number);

// The socket error number of an errno value; an errno without a counterpart keeps its value.
int VqSocketErrorNumber(int errnum);

// Raises the socket error for a number with VqSocketErrorDescription's text.
[[noreturn]] void VqRaiseSocketError(int number);

// Raises the socket error for an errno value.
[[noreturn]] void VqRaiseOSError(int errnum);
