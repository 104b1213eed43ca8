#include "smtp/VqSMTPPipeline.h"

#include <cstdlib>
#include <exception>

#include "platform/AsciiText.h"

namespace {

TVqMailResult ResultOfCode(int code) {
  if (code >= 200 && code < 300) return TVqMailResult::Sent;
  if (code >= 400 && code < 500) return TVqMailResult::TemporaryFailure;
  return TVqMailResult::Refused;
}

// Whether a reply can answer the command at all: a 354 answers only DATA, and DATA is
// never answered with 2xx. Any other reply means that the server sent more or fewer lines
// than it was asked for, so every reply after it belongs to another command.
bool FitsCommand(const std::string& command, int code) {
  const int kind = code / 100;
  if (command == "DATA") return code == 354 || kind == 4 || kind == 5;
  return kind == 2 || kind == 4 || kind == 5;
}

[[noreturn]] void RaiseOutOfStep(const std::string& command, const std::string& reply) {
  throw EVqSMTPRepliesOutOfStep("Die Antworten des Servers passen nicht mehr zu den Befehlen (auf " + command +
                                " kam \"" + reply + "\"). Die Verbindung wird beendet.");
}

std::string MailFromCommand(const TVqEnvelope& envelope) { return "MAIL FROM:<" + envelope.reversePath + ">"; }
std::string RcptCommand(const std::string& address) { return "RCPT TO:<" + address + ">"; }

}  // namespace

void TVqSMTPBulk::OpenSession() {
  hasPending_ = false;
  ConnectAndGreet();
  LogIn();
}

bool TVqSMTPBulk::Pipelining() const { return AllowPipelining && HasExtension("PIPELINING"); }

uint64_t TVqSMTPBulk::AnnouncedSizeLimit() const {
  for (const std::string& line : ServerExtensions()) {
    if (!StartsWithTextAscii(line, "SIZE ")) continue;
    char* end = nullptr;
    unsigned long long limit = std::strtoull(line.c_str() + 5, &end, 10);
    return end != line.c_str() + 5 ? limit : 0;
  }
  return 0;
}

TVqEnvelope TVqSMTPBulk::EnvelopeOf(const TVqMessage& message) {
  TVqEnvelope envelope;
  envelope.reversePath = TrimView(message.Sender.Address, IsSpaceOrTab);
  if (envelope.reversePath.empty() && message.FromList.Count() > 0)
    envelope.reversePath = TrimView(message.FromList[0].Address, IsSpaceOrTab);
  for (const TVqEMailAddressList* list : {&message.Recipients, &message.CCList, &message.BccList})
    for (const TVqEMailAddressItem& item : *list) envelope.recipients.push_back(item.Address);
  return envelope;
}

void TVqSMTPBulk::WriteGroup(const TVqEnvelope& envelope) {
  IOHandler()->WriteLine(MailFromCommand(envelope));
  for (const std::string& address : envelope.recipients) IOHandler()->WriteLine(RcptCommand(address));
  IOHandler()->WriteLine("DATA");
}

int TVqSMTPBulk::ReadGroupedReply(const std::string& command) {
  int code = ReadReply();
  if (OnPipelinedReply) OnPipelinedReply(command, LastReply().Summary());
  return code;
}

int TVqSMTPBulk::Exchange(const std::string& command, bool grouped) {
  const int code = grouped ? ReadGroupedReply(command) : ExecCommand(command);
  if (!FitsCommand(command, code)) RaiseOutOfStep(command, LastReply().Summary());
  // After the go-ahead for the body the server waits for it: anything it sent besides is
  // an answer to no command.
  if (code == 354 && !IOHandler()->ReceiveBuffer().Empty()) RaiseOutOfStep(command, LastReply().Summary());
  return code;
}

void TVqSMTPBulk::Reset() {
  // After a refusal the dialogue is intact; RSET leaves no half transaction behind.
  ExecCommand("RSET", 250);
}

bool TVqSMTPBulk::ReadEnvelopeReplies(const TVqEnvelope& envelope, bool grouped, TVqMailOutcome& outcome) {
  auto exchange = [&](const std::string& command) { return Exchange(command, grouped); };
  auto fail = [&](int code) {
    if (!outcome.reply.empty()) return;
    outcome.result = ResultOfCode(code);
    outcome.reply = LastReply().Summary();
    if (code == 421) outcome.ConnectionUsable = false;  // the server is closing the connection
  };

  int code = exchange(MailFromCommand(envelope));
  if (code != 250) {
    fail(code);
    if (!grouped) {
      if (outcome.ConnectionUsable) Reset();
      return false;
    }
  }
  size_t accepted = 0;
  for (const std::string& address : envelope.recipients) {
    if (!grouped && !outcome.reply.empty()) break;
    code = exchange(RcptCommand(address));
    if (code == 250 || code == 251) {
      ++accepted;
      continue;
    }
    outcome.refusedRecipients.push_back(address + ": " + LastReply().Summary());
    if (accepted == 0 && outcome.refusedRecipients.size() == envelope.recipients.size()) fail(code);
  }
  if (!grouped && !outcome.reply.empty()) {
    if (outcome.ConnectionUsable) Reset();
    return false;
  }

  code = exchange("DATA");
  if (code != 354) {
    fail(code);
    if (outcome.ConnectionUsable && code != 421) Reset();
    return false;
  }
  if (outcome.reply.empty()) return true;
  // DATA was accepted although nothing may follow (sender or every recipient refused): a
  // lone "." ends the empty transaction, which the server refuses for want of recipients.
  IOHandler()->WriteLine(".");
  const int endCode = ReadReply();
  if (!FitsCommand(".", endCode)) RaiseOutOfStep(".", LastReply().Summary());
  return false;
}

TVqMailOutcome TVqSMTPBulk::SendMail(TVqMessage& message, const TVqEnvelope& envelope, uint64_t messageSize,
                                     const TVqEnvelope* next) {
  TVqMailOutcome outcome;
  const bool alreadyWritten = hasPending_ && pending_ == envelope;
  const bool grouped = Pipelining() || alreadyWritten;
  bool endWritten = false;
  try {
    if (hasPending_ && !alreadyWritten) {
      // Commands of another mail are on their way: this connection cannot carry this one.
      throw EVqException("Die Verbindung wartet noch auf Antworten für eine andere Nachricht.");
    }
    hasPending_ = false;
    CheckEnvelopeAddress(envelope.reversePath);
    for (const std::string& address : envelope.recipients) {
      if (address.empty())
        throw EVqSMTPInvalidAddress("Ein Empfänger ohne E-Mail-Adresse kann nicht verwendet werden.");
      CheckEnvelopeAddress(address);
    }
  } catch (const EVqSMTPInvalidAddress& e) {
    outcome.result = TVqMailResult::Refused;
    outcome.error = e.what();
    outcome.ConnectionUsable = false;
    QuitAndClose(false);  // grouped commands may be waiting for their DATA
    return outcome;
  } catch (const std::exception& e) {
    outcome.result = TVqMailResult::LostBeforeEnd;
    outcome.error = e.what();
    outcome.ConnectionUsable = false;
    QuitAndClose(false);
    return outcome;
  }

  const uint64_t limit = AnnouncedSizeLimit();
  const bool tooLarge = limit > 0 && messageSize > limit;
  if (tooLarge) {
    outcome.result = TVqMailResult::TooLarge;
    outcome.error = "Die Nachricht ist " + std::to_string(messageSize) + " Bytes groß, der Server nimmt höchstens " +
                    std::to_string(limit) + " Bytes an. Bitte die Nachricht oder ihre Anhänge verkleinern.";
    if (!alreadyWritten) return outcome;
  }

  try {
    if (!alreadyWritten && Pipelining()) {
      IOHandler()->BeginWriteBatch();
      WriteGroup(envelope);
      IOHandler()->EndWriteBatch();
    }
    if (!ReadEnvelopeReplies(envelope, grouped, outcome)) {
      if (!outcome.ConnectionUsable) QuitAndClose(false);
      return outcome;
    }
    if (tooLarge) {
      // The server waits for the body: only closing without a word keeps it from a mail.
      outcome.ConnectionUsable = false;
      QuitAndClose(false);
      return outcome;
    }
    message.ExtraHeaders.SetHeaderValue("X-Mailer", MailAgent);  // empty deletes it
    // The body leaves in portions rather than line by line (one TLS record and one send
    // each), and its last portion shares a write with the final "." and the next commands.
    const bool chain = next && Pipelining();
    IOHandler()->BeginWriteBatch(kAttachmentBatchBytes);
    try {
      WriteMessage(message);
      endWritten = outcome.EndSent = true;  // from here on the server may have the whole mail
      IOHandler()->WriteLine(".");
      if (chain) WriteGroup(*next);
    } catch (...) {
      IOHandler()->AbortWriteBatch();
      throw;
    }
    IOHandler()->EndWriteBatch();
    if (chain) {
      pending_ = *next;
      hasPending_ = true;
    }
    const int code = grouped ? ReadGroupedReply(".") : ReadReply();
    if (!FitsCommand(".", code)) RaiseOutOfStep(".", LastReply().Summary());
    outcome.result = ResultOfCode(code);
    if (outcome.result != TVqMailResult::Sent) outcome.reply = LastReply().Summary();
    // Lines beyond the reply, with no commands of a next mail waiting, would be taken for
    // the answers of the next mail: the connection is not kept.
    const bool strayLines = !hasPending_ && !IOHandler()->ReceiveBuffer().Empty();
    if (code == 421 || strayLines) {
      outcome.ConnectionUsable = false;
      hasPending_ = false;
      QuitAndClose(false);
    }
  } catch (const std::exception& e) {
    hasPending_ = false;
    outcome.result = endWritten ? TVqMailResult::LostAfterEnd : TVqMailResult::LostBeforeEnd;
    outcome.error = e.what();
    outcome.ConnectionUsable = false;
    try {
      QuitAndClose(false);
    } catch (const std::exception&) {
      // the connection is gone either way
    }
  }
  return outcome;
}
