#pragma once
// One mail transaction: MAIL FROM, one RCPT TO per recipient, DATA, the message and its
// final ".". The envelope, the states of the transaction with the one rule that says where
// each reply leads (Advance), and the outcome its caller judges. The SMTP client runs it.
#include <cstdint>
#include <string>
#include <vector>

#include "message/VqMessage.h"
#include "platform/VqException.h"

// An envelope address that would change the command it is sent in, or be altered on the wire.
VQ_DECLARE_EXCEPTION(EVqSMTPInvalidAddress, EVqException);
// The server's replies no longer match the commands sent (an extra, a missing or an
// impossible reply): the connection cannot carry on.
VQ_DECLARE_EXCEPTION(EVqSMTPRepliesOutOfStep, EVqException);

struct TVqEnvelope {
  std::string reversePath;
  std::vector<std::string> recipients;
  bool operator==(const TVqEnvelope&) const = default;
};

// The envelope of a composed message: its sender (or first From) and all To, CC and BCC addresses.
TVqEnvelope EnvelopeOf(const TVqMessage& message);
// Raises EVqSMTPInvalidAddress for a recipient without address, or an address with a line
// break, NUL, angle bracket or non-ASCII character.
void CheckEnvelope(const TVqEnvelope& envelope);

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
  std::string reply;      // the deciding server reply ("code text"), if any
  std::string replyText;  // the same reply as a single mail's error reads: its lines with CRLF, no code
  std::string error;      // our own error text, if any
  std::vector<std::string> refusedRecipients;  // "address: code text" of refused RCPTs
  bool ConnectionUsable = true;                // false: the caller must open a new connection
  bool EndSent = false;                        // the final "." was (or may have been) sent
};

// Where the transaction stands: the command whose reply comes next, or what is to be done.
enum class TVqTransactionState {
  MailFrom,   // the reply to MAIL FROM
  Recipient,  // the reply to an RCPT TO
  Data,       // the reply to DATA
  Body,       // the server waits for the message and its final "."
  EndOfData,  // the reply to the final "."
  EmptyEnd,   // DATA was accepted though nothing may follow: the reply to a lone "."
  Reset,      // the reply to RSET, sent after a refusal while the dialogue is intact
  Done,       // over; the outcome says how
};

// A reply and what the transaction knows when it comes.
struct TVqReplyEvent {
  TVqTransactionState state = TVqTransactionState::MailFrom;  // what the reply answers
  int code = 0;
  bool grouped = false;          // the commands went out as one group, so each of their replies is read
  bool hasRecipients = true;     // the envelope names a recipient
  bool lastRecipient = false;    // (RCPT) no further RCPT follows
  bool noneAccepted = false;     // (RCPT) no recipient was accepted before this one
  bool keepGoing = true;         // (RCPT) the caller goes on after a refused recipient
  bool failed = false;           // the mail has already failed
  bool nextMailWritten = false;  // (end of data) the commands of a next mail follow the "."
  bool moreInBuffer = false;     // bytes beyond the reply are waiting
};

struct TVqTransition {
  TVqTransactionState next = TVqTransactionState::Done;
  bool fails = false;           // the reply fails the mail (the first such reply decides)
  bool endsConnection = false;  // the connection cannot carry another mail (421, a refused RSET)
  bool inStep = true;           // false: the reply answers no command sent
};

// The one rule of the transaction: where a reply leads.
TVqTransition Advance(const TVqReplyEvent& event);
