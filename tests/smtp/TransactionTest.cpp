// The rule of the mail transaction: where each reply leads, with the commands sent one by
// one or as a group, and which replies the transaction cannot be in step with.
#include <gtest/gtest.h>

#include "smtp/MailTransaction.h"

namespace {

using State = TVqTransactionState;

// Checks the decisions of a mail transaction without a server or a connection. The first test
// feeds single reply events to Advance and compares the transition it returns with the row's
// expectation; rows do not build on each other, so a new rule can be covered by adding one row.
// The second test covers the step before the dialogue: building the envelope from a message and
// refusing addresses that cannot be sent.
struct TransitionCase {
  const char* name;
  // A row names only the fields that matter to it; the others keep their defaults. Code 250 to
  // MAIL leads to Recipient, for example, but with hasRecipients = false to Data.
  TVqReplyEvent event;
  // Done says only that this mail's dialogue is over, not that it went well: both a mail taken
  // with 250 and a sender refused with 553 end there.
  State next;
  // Independent of next. A grouped 553 to MAIL fails the mail yet moves on to Recipient, because
  // the replies to commands already written must still be read. A later 354 with failed = true
  // goes to EmptyEnd and does not report the failure again.
  bool fails;
  // Can be true for a mail that succeeded: 250 at the end of data with stray lines behind it keeps
  // the mail but gives up the connection.
  bool endsConnection;
  // False for a reply that cannot belong to the command, such as 250 to DATA or 354 to MAIL.
  bool inStep;
};

// Grouping changes the way out of a refusal. When the last recipient gets 550 and none was
// accepted, single commands go to Reset, but a group goes to Data, since DATA is already written
// and its reply is due.
TEST(MailTransaction, EveryReplyLeadsWhereTheDialogueStaysInStep) {
  // clang-format off
  const TransitionCase cases[] = {
      {"sender accepted", {.state = State::MailFrom, .code = 250}, State::Recipient, false, false, true},
      {"sender accepted, no recipients", {.state = State::MailFrom, .code = 250, .hasRecipients = false}, State::Data, false, false, true},
      {"sender refused: nothing to reset", {.state = State::MailFrom, .code = 553}, State::Done, true, false, true},
      {"sender refused, grouped: the replies are still due", {.state = State::MailFrom, .code = 553, .grouped = true}, State::Recipient, true, false, true},
      {"recipient accepted, more follow", {.state = State::Recipient, .code = 251}, State::Recipient, false, false, true},
      {"last recipient accepted", {.state = State::Recipient, .code = 250, .lastRecipient = true}, State::Data, false, false, true},
      {"recipient refused, the caller goes on", {.state = State::Recipient, .code = 550, .noneAccepted = true}, State::Recipient, false, false, true},
      {"recipient refused, the caller stops", {.state = State::Recipient, .code = 550, .keepGoing = false}, State::Reset, true, false, true},
      {"every recipient refused", {.state = State::Recipient, .code = 550, .lastRecipient = true, .noneAccepted = true}, State::Reset, true, false, true},
      {"every recipient refused, grouped", {.state = State::Recipient, .code = 550, .grouped = true, .lastRecipient = true, .noneAccepted = true}, State::Data, true, false, true},
      {"last refused, another accepted", {.state = State::Recipient, .code = 550, .lastRecipient = true}, State::Data, false, false, true},
      {"go-ahead for the body", {.state = State::Data, .code = 354}, State::Body, false, false, true},
      {"go-ahead after a refusal", {.state = State::Data, .code = 354, .grouped = true, .failed = true}, State::EmptyEnd, false, false, true},
      {"go-ahead with more lines behind it", {.state = State::Data, .code = 354, .moreInBuffer = true}, State::Done, false, false, false},
      {"DATA answered with 2xx", {.state = State::Data, .code = 250}, State::Done, false, false, false},
      {"DATA refused", {.state = State::Data, .code = 554}, State::Reset, true, false, true},
      {"354 to MAIL", {.state = State::MailFrom, .code = 354}, State::Done, false, false, false},
      {"1xx to RCPT", {.state = State::Recipient, .code = 150}, State::Done, false, false, false},
      {"server closing at RCPT", {.state = State::Recipient, .code = 421, .keepGoing = false}, State::Done, true, true, true},
      {"server closing at DATA", {.state = State::Data, .code = 421}, State::Done, true, true, true},
      {"mail taken", {.state = State::EndOfData, .code = 250}, State::Done, false, false, true},
      {"mail refused at the end", {.state = State::EndOfData, .code = 552}, State::Reset, true, false, true},
      {"mail refused, next mail's commands written", {.state = State::EndOfData, .code = 451, .nextMailWritten = true}, State::Done, true, false, true},
      {"mail taken, stray lines", {.state = State::EndOfData, .code = 250, .moreInBuffer = true}, State::Done, false, true, true},
      {"mail taken, next mail's replies waiting", {.state = State::EndOfData, .code = 250, .nextMailWritten = true, .moreInBuffer = true}, State::Done, false, false, true},
      {"lone dot answered", {.state = State::EmptyEnd, .code = 554}, State::Done, false, false, true},
      {"reset", {.state = State::Reset, .code = 250}, State::Done, false, false, true},
      {"reset refused", {.state = State::Reset, .code = 500}, State::Done, false, true, true},
  };
  // clang-format on
  for (const TransitionCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TVqTransition t = Advance(c.event);
    EXPECT_EQ(t.inStep, c.inStep);
    // For a reply out of step the remaining expectations in the row are mere fillers, so they are
    // not compared.
    if (!c.inStep) continue;
    EXPECT_EQ(t.next, c.next);
    EXPECT_EQ(t.fails, c.fails);
    EXPECT_EQ(t.endsConnection, c.endsConnection);
  }
}

TEST(MailTransaction, TheEnvelopeIsBuiltOnceFromTheMessage) {
  TVqMessage message;
  message.From().Address = " from@example.org ";
  message.Recipients.Add().Address = "to@example.org";
  message.CCList.Add().Address = "cc@example.org";
  message.BccList.Add().Address = "bcc@example.org";
  // The blanks around the From address are gone, and recipients come in the order To, Cc, Bcc.
  EXPECT_EQ(EnvelopeOf(message),
            (TVqEnvelope{"from@example.org", {"to@example.org", "cc@example.org", "bcc@example.org"}}));
  // A Sender address takes precedence over From as the reverse path.
  message.Sender.Address = "sender@example.org";
  EXPECT_EQ(EnvelopeOf(message).reversePath, "sender@example.org");
  EXPECT_THROW(CheckEnvelope({"a@b", {""}}), EVqSMTPInvalidAddress);
  // The ">" would close the path in RCPT TO:<...> early.
  EXPECT_THROW(CheckEnvelope({"a@b", {"x@y>"}}), EVqSMTPInvalidAddress);
  // An empty reverse path is valid, as in MAIL FROM:<> for bounces, whereas an empty recipient is
  // refused above.
  EXPECT_NO_THROW(CheckEnvelope({"", {"x@y"}}));
}

}  // namespace
