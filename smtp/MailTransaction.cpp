#include "smtp/MailTransaction.h"

#include <algorithm>

#include "platform/AsciiText.h"

TVqEnvelope EnvelopeOf(const TVqMessage& message) {
  TVqEnvelope envelope;
  envelope.reversePath = TrimView(message.Sender.Address, IsSpaceOrTab);
  if (envelope.reversePath.empty() && message.FromList.Count() > 0)
    envelope.reversePath = TrimView(message.FromList[0].Address, IsSpaceOrTab);
  for (const TVqEMailAddressList* list : {&message.Recipients, &message.CCList, &message.BccList})
    for (const TVqEMailAddressItem& item : *list) envelope.recipients.push_back(item.Address);
  return envelope;
}

namespace {

void CheckEnvelopeAddress(const std::string& address) {
  bool safe = std::none_of(address.begin(), address.end(), [](char c) {
    unsigned char byte = static_cast<unsigned char>(c);
    return byte == '\r' || byte == '\n' || byte == '\0' || byte == '<' || byte == '>' || byte > 127;
  });
  if (safe) return;
  std::string shown = address;
  std::replace_if(
      shown.begin(), shown.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; }, ' ');
  throw EVqSMTPInvalidAddress("The address \"" + shown +
                              "\" cannot be used: it contains a line break, NUL, angle bracket or "
                              "non-ASCII character.");
}

// Whether a reply can answer the command at all: a 354 answers only DATA, and DATA is
// never answered with 2xx. Any other reply means that the server sent more or fewer lines
// than it was asked for, so every reply after it belongs to another command.
bool FitsCommand(TVqTransactionState state, int code) {
  const int kind = code / 100;
  if (state == TVqTransactionState::Data) return code == 354 || kind == 4 || kind == 5;
  return kind == 2 || kind == 4 || kind == 5;
}

}  // namespace

void CheckEnvelope(const TVqEnvelope& envelope) {
  CheckEnvelopeAddress(envelope.reversePath);
  for (const std::string& address : envelope.recipients) {
    if (address.empty()) throw EVqSMTPInvalidAddress("Ein Empfänger ohne E-Mail-Adresse kann nicht verwendet werden.");
    CheckEnvelopeAddress(address);
  }
}

TVqTransition Advance(const TVqReplyEvent& event) {
  using State = TVqTransactionState;
  if (event.state == State::Body || event.state == State::Done || !FitsCommand(event.state, event.code))
    return {.inStep = false};
  // After the go-ahead for the body the server waits for it: anything it sent besides is
  // an answer to no command.
  if (event.code == 354 && event.moreInBuffer) return {.inStep = false};
  // The server is closing the connection: nothing more of this mail can be said.
  if (event.code == 421) return {.fails = true, .endsConnection = true};
  const bool positive = event.code / 100 == 2;
  const State afterEnvelope = event.hasRecipients ? State::Recipient : State::Data;
  switch (event.state) {
    case State::MailFrom:
      if (event.code == 250) return {.next = afterEnvelope};
      // No transaction was started, so none needs a reset; grouped replies are still due.
      return {.next = event.grouped ? afterEnvelope : State::Done, .fails = true};
    case State::Recipient: {
      const State after = event.lastRecipient ? State::Data : State::Recipient;
      if (event.code == 250 || event.code == 251) return {.next = after};
      const bool allRefused = event.lastRecipient && event.noneAccepted;
      if (event.grouped) return {.next = after, .fails = allRefused};
      if (allRefused || !event.keepGoing) return {.next = State::Reset, .fails = true};
      return {.next = after};
    }
    case State::Data:
      // After a refusal the body must not follow: a lone "." ends the empty transaction.
      if (event.code == 354) return {.next = event.failed ? State::EmptyEnd : State::Body};
      return {.next = State::Reset, .fails = true};
    case State::EndOfData:
      // Lines beyond the reply, with no commands of a next mail waiting, would be taken for
      // the answers of the next mail.
      if (event.moreInBuffer && !event.nextMailWritten) return {.fails = !positive, .endsConnection = true};
      if (positive) return {};
      // The commands of the next mail already follow the "."; a reset would come between.
      return {.next = event.nextMailWritten ? State::Done : State::Reset, .fails = true};
    case State::Reset: return {.endsConnection = event.code != 250};
    default: return {};  // the lone "." answered: over
  }
}
