// The mail transaction on the wire: Deliver and SendMail both run Transact, which asks
// Advance where each reply leads.
#include <exception>

#include "message/VqMessageWriter.h"
#include "smtp/ConnectionOutput.h"
#include "smtp/VqSMTP.h"

struct TVqSMTP::TTransactionRun {
  const TVqEnvelope& envelope;
  bool grouped = false;               // the commands are written; only their replies are read
  const TVqEnvelope* next = nullptr;  // commands that follow the final "." in its write
  bool stopBeforeBody = false;        // the body must not follow (too large)
  TVqTransactionState state = TVqTransactionState::MailFrom;
  TVqMailOutcome outcome;
  TVqReplySMTP refusal;  // the reply that failed the mail
};

namespace {

TVqMailResult ResultOfCode(int code) {
  if (code >= 200 && code < 300) return TVqMailResult::Sent;
  if (code >= 400 && code < 500) return TVqMailResult::TemporaryFailure;
  return TVqMailResult::Refused;
}

[[noreturn]] void RaiseOutOfStep(const std::string& command, const std::string& reply) {
  throw EVqSMTPRepliesOutOfStep("Die Antworten des Servers passen nicht mehr zu den Befehlen (auf " + command +
                                " kam \"" + reply + "\"). Die Verbindung wird beendet.");
}

std::string MailFromCommand(const TVqEnvelope& envelope) { return "MAIL FROM:<" + envelope.reversePath + ">"; }
std::string RcptCommand(const std::string& address) { return "RCPT TO:<" + address + ">"; }

bool ValidEnvelope(const TVqEnvelope& envelope) {
  try {
    CheckEnvelope(envelope);
    return true;
  } catch (const EVqSMTPInvalidAddress&) {
    return false;
  }
}

}  // namespace

void TVqSMTP::WriteGroup(const TVqEnvelope& envelope) {
  IOHandler()->WriteLine(MailFromCommand(envelope));
  for (const std::string& address : envelope.recipients) IOHandler()->WriteLine(RcptCommand(address));
  IOHandler()->WriteLine("DATA");
}

int TVqSMTP::ReplyFor(TVqTransactionState state, const std::string& command, bool grouped) {
  using State = TVqTransactionState;
  if (state == State::Reset) return ExecCommand(command);
  if (state == State::EmptyEnd) IOHandler()->WriteLine(command);
  if (!grouped && state != State::EndOfData && state != State::EmptyEnd) return ExecCommand(command);
  const int code = ReadReply();
  if (grouped && state != State::EmptyEnd && OnPipelinedReply) OnPipelinedReply(command, LastReply().Summary());
  return code;
}

void TVqSMTP::WriteBody(TVqMessage& message, const TVqEnvelope* next, TVqMailOutcome& outcome) {
  message.ExtraHeaders.SetHeaderValue("X-Mailer", MailAgent);  // empty deletes it
  TVqConnectionOutput output(*this);
  // The body leaves in large portions rather than line by line (one TLS record and one
  // send each), and its last portion shares a write with the final "." and the next commands.
  IOHandler()->BeginWriteBatch(TVqMessageWriter::kPortionBytes);
  try {
    TVqMessageWriter(output).WriteMessage(message);
    outcome.EndSent = true;  // from here on the server may have the whole mail
    IOHandler()->WriteLine(".");
    if (next) WriteGroup(*next);
  } catch (...) {
    IOHandler()->AbortWriteBatch();
    throw;
  }
  IOHandler()->EndWriteBatch();
  if (next) {
    pending_ = *next;
    hasPending_ = true;
  }
}

bool TVqSMTP::KeepGoingAfterRefusal(const std::string& address) {
  bool continueSending = static_cast<bool>(OnFailedRecipient);
  if (OnFailedRecipient)
    OnFailedRecipient(this, address, LastReply().Code(), LastReply().TextWithLineBreaks(), continueSending);
  return continueSending;
}

void TVqSMTP::Transact(TVqMessage& message, TTransactionRun& run) {
  using State = TVqTransactionState;
  const TVqEnvelope& envelope = run.envelope;
  TVqMailOutcome& outcome = run.outcome;
  size_t recipient = 0;
  bool anyAccepted = false;
  bool failed = false;
  run.state = State::MailFrom;
  while (run.state != State::Done) {
    if (run.state == State::Body) {
      if (run.stopBeforeBody) {
        // The server waits for the body: only closing without a word keeps it from a mail.
        outcome.ConnectionUsable = false;
        return;
      }
      WriteBody(message, run.next, outcome);
      run.state = State::EndOfData;
    }
    std::string command;
    switch (run.state) {
      case State::MailFrom: command = MailFromCommand(envelope); break;
      case State::Recipient: command = RcptCommand(envelope.recipients[recipient]); break;
      case State::Data: command = "DATA"; break;
      case State::Reset: command = "RSET"; break;
      default: command = "."; break;
    }
    TVqReplyEvent event{.state = run.state, .grouped = run.grouped, .hasRecipients = !envelope.recipients.empty()};
    try {
      event.code = ReplyFor(run.state, command, run.grouped);
    } catch (const std::exception&) {
      if (run.state != State::Reset) throw;
      // The refusal is what the caller needs to see, not a failing RSET.
      outcome.ConnectionUsable = false;
      return;
    }
    const bool accepted = event.code == 250 || event.code == 251;
    event.lastRecipient = recipient + 1 >= envelope.recipients.size();
    event.noneAccepted = !anyAccepted;
    event.failed = failed;
    event.nextMailWritten = hasPending_;
    event.moreInBuffer = !IOHandler()->ReceiveBuffer().Empty();
    if (run.state == State::Recipient && !accepted && !run.grouped && event.code != 421)
      event.keepGoing = KeepGoingAfterRefusal(envelope.recipients[recipient]);
    const TVqTransition transition = Advance(event);
    if (!transition.inStep) RaiseOutOfStep(command, LastReply().Summary());
    if (run.state == State::Recipient) {
      if (accepted)
        anyAccepted = true;
      else
        outcome.refusedRecipients.push_back(envelope.recipients[recipient] + ": " + LastReply().Summary());
      ++recipient;
    }
    if (transition.fails && !failed) {
      failed = true;
      outcome.result = ResultOfCode(event.code);
      outcome.reply = LastReply().Summary();
      outcome.replyText = LastReply().TextWithLineBreaks();
      run.refusal = LastReply();
    }
    if (transition.endsConnection) outcome.ConnectionUsable = false;
    run.state = transition.next;
  }
}

void TVqSMTP::Deliver(TVqMessage& message) {
  const TVqEnvelope envelope = EnvelopeOf(message);
  CheckEnvelope(envelope);
  LogIn();
  TTransactionRun run{.envelope = envelope};
  try {
    Transact(message, run);
  } catch (...) {
    // A message broken off inside DATA must never be completed by later lines (QUIT would
    // count as message text): close without a word, so the server drops it.
    if (run.state == TVqTransactionState::Body || run.state == TVqTransactionState::EndOfData) QuitAndClose(false);
    throw;
  }
  if (run.outcome.result != TVqMailResult::Sent) run.refusal.RaiseAsError();
}

TVqMailOutcome TVqSMTP::SendMail(TVqMessage& message, const TVqEnvelope& envelope, uint64_t messageSize,
                                 const TVqEnvelope* next) {
  const bool alreadyWritten = hasPending_ && pending_ == envelope;
  TTransactionRun run{.envelope = envelope, .grouped = Pipelining() || alreadyWritten};
  TVqMailOutcome& outcome = run.outcome;
  auto close = [&](TVqMailResult result, const std::string& error) {
    outcome.result = result;
    outcome.error = error;
    outcome.ConnectionUsable = false;
    hasPending_ = false;
    try {
      QuitAndClose(false);
    } catch (const std::exception&) {
      // the connection is gone either way
    }
    return outcome;
  };
  if (hasPending_ && !alreadyWritten) {
    // Commands of another mail are on their way: this connection cannot carry this one.
    return close(TVqMailResult::LostBeforeEnd, "Die Verbindung wartet noch auf Antworten für eine andere Nachricht.");
  }
  hasPending_ = false;
  try {
    CheckEnvelope(envelope);
  } catch (const EVqSMTPInvalidAddress& e) {
    // Grouped commands written for it wait for their DATA: only closing ends them.
    if (alreadyWritten) return close(TVqMailResult::Refused, e.what());
    outcome.result = TVqMailResult::Refused;
    outcome.error = e.what();
    return outcome;
  }

  const uint64_t limit = AnnouncedSizeLimit();
  if (limit > 0 && messageSize > limit) {
    outcome.result = TVqMailResult::TooLarge;
    outcome.error = "Die Nachricht ist " + std::to_string(messageSize) + " Bytes groß, der Server nimmt höchstens " +
                    std::to_string(limit) + " Bytes an. Bitte die Nachricht oder ihre Anhänge verkleinern.";
    if (!alreadyWritten) return outcome;
    run.stopBeforeBody = true;
  }
  // The next mail's commands follow this one's end only when they are fit to be sent.
  if (next && Pipelining() && ValidEnvelope(*next)) run.next = next;

  try {
    if (!alreadyWritten && Pipelining()) {
      IOHandler()->BeginWriteBatch();
      WriteGroup(envelope);
      IOHandler()->EndWriteBatch();
    }
    Transact(message, run);
  } catch (const std::exception& e) {
    return close(outcome.EndSent ? TVqMailResult::LostAfterEnd : TVqMailResult::LostBeforeEnd, e.what());
  }
  if (!outcome.ConnectionUsable) {
    hasPending_ = false;
    QuitAndClose(false);
  }
  return outcome;
}
