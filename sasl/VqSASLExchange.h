#pragma once
// One AUTH exchange (RFC 4954) between a mechanism and the server: the command with or
// without an initial response, then one base64 line for every continuation reply.
#include <string>
#include <vector>

#include "coders/VqCoderMIME.h"

class TVqSASL;
class TVqTCPConnection;

class TVqSASLExchange {
 public:
  // Continuation replies one exchange answers at most: AUTH LOGIN needs two, one-time
  // passwords a few; a server asking for more is stalling, not authenticating.
  static constexpr int kMaxChallengeRounds = 10;

  TVqSASLExchange(TVqTCPConnection& client, std::string command, std::string host, std::string service,
                  std::vector<std::string> successCodes, std::vector<std::string> continueCodes,
                  bool canInitialResponse);

  // True when the server accepted the mechanism; false when it refused it with a final
  // reply, which stays in the client's LastReply.
  bool Try(TVqSASL& mechanism);

 private:
  // Sends a line and reads the reply, whatever its code; true when the reply is
  // a success or a continuation.
  bool SendAndAccept(const std::string& line);
  bool IsSuccess() const;
  bool IsContinuation() const;
  // The continuation reply's text, decoded from base64.
  std::string Challenge() const;
  // Raises EVqSASLTooManyRounds with the server's last reply.
  [[noreturn]] void RaiseTooManyRounds() const;

  TVqTCPConnection& client_;
  std::string command_;
  std::string host_;
  std::string service_;
  std::vector<std::string> successCodes_;
  std::vector<std::string> continueCodes_;
  bool canInitialResponse_;
  TVqEncoderMIME encoder_;
  TVqDecoderMIME decoder_;
};
