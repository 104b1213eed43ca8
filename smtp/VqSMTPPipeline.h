#pragma once
// Several mails over one connection: the transaction of one mail on a connection that is
// already greeted and logged in, with the commands of MAIL, RCPT and DATA sent as one group
// when the server announces PIPELINING (and the caller allows it), the size check against
// the server's announced SIZE limit before anything of the mail is sent, and a result that
// tells the caller whether the mail may be tried again. Policy (when to retry, when to open
// a new connection) is the caller's.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "smtp/VqSMTP.h"

// The server's replies no longer match the commands sent (an extra, a missing or an
// impossible reply): the connection cannot carry on.
VQ_DECLARE_EXCEPTION(EVqSMTPRepliesOutOfStep, EVqException);

struct TVqEnvelope {
  std::string reversePath;
  std::vector<std::string> recipients;
  bool operator==(const TVqEnvelope&) const = default;
};

enum class TVqMailResult {
  Sent,              // the final "." was answered with 2xx
  Refused,           // a 5xx reply, or every recipient refused: final
  TemporaryFailure,  // a 4xx reply before or to the final ".": may be tried again
  LostBeforeEnd,     // the connection failed before the final "." left: nothing delivered
  LostAfterEnd,      // the connection failed after the final ".": possibly delivered
  TooLarge,          // larger than the server's announced limit: nothing sent
};

struct TVqMailOutcome {
  TVqMailResult result = TVqMailResult::Sent;
  std::string reply;                           // the deciding server reply ("code text"), if any
  std::string error;                           // our own error text, if any
  std::vector<std::string> refusedRecipients;  // "address: code text" of refused RCPTs
  bool ConnectionUsable = true;                // false: the caller must open a new connection
  bool EndSent = false;                        // the final "." was (or may have been) sent
};

class TVqSMTPBulk : public TVqSMTP {
 public:
  // Allows the grouping of commands when the server announces PIPELINING.
  bool AllowPipelining = false;
  // Told of every reply read for a grouped command: the command and the reply's summary.
  std::function<void(const std::string& command, const std::string& reply)> OnPipelinedReply;

  // Connects, greets, negotiates TLS and logs in; forgets any grouped commands of an old connection.
  void OpenSession();
  // The size limit of the server's SIZE announcement; 0 when none is announced.
  uint64_t AnnouncedSizeLimit() const;
  bool Pipelining() const;
  // Whether the commands of a next mail were written and wait for that mail.
  bool CommandsPending() const { return hasPending_; }

  // One mail on the open session. messageSize is the mail's size in bytes (0: unknown).
  // With next given (and pipelining in use), the commands of the next mail follow the
  // final "." in the same write; its replies are read by the next call for that envelope.
  // Never raises for server replies or connection faults; those become the outcome.
  TVqMailOutcome SendMail(TVqMessage& message, const TVqEnvelope& envelope, uint64_t messageSize,
                          const TVqEnvelope* next = nullptr);

  // The envelope of a composed message: its sender (or first From) and all recipients.
  static TVqEnvelope EnvelopeOf(const TVqMessage& message);

 private:
  void WriteGroup(const TVqEnvelope& envelope);
  // Reads the replies of the envelope's commands; false when the body must not follow.
  bool ReadEnvelopeReplies(const TVqEnvelope& envelope, bool grouped, TVqMailOutcome& outcome);
  int ReadGroupedReply(const std::string& command);
  // The reply to a command of the envelope (read only, when grouped); raises
  // EVqSMTPRepliesOutOfStep for a reply that cannot answer it.
  int Exchange(const std::string& command, bool grouped);
  void Reset();

  TVqEnvelope pending_;  // commands already written, replies not yet read
  bool hasPending_ = false;
};
