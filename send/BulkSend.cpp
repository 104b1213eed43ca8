#include "send/BulkSend.h"

#include <algorithm>
#include <exception>

#include "send/RateLimiter.h"
#include "send/RetryPolicy.h"
#include "send/SendLog.h"

namespace {

std::string SecondsText(TDeliveryWaiter::Clock::duration wait) {
  const auto tenths = std::chrono::duration_cast<std::chrono::milliseconds>(wait).count() / 100;
  return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10);
}

std::string ReasonOf(const TVqMailOutcome& outcome, const TPerRecipientRules& rules) {
  if (!outcome.error.empty()) return outcome.error;
  return rules.reasonWithCode ? outcome.reply : outcome.replyText;
}

// The envelope of the next mail, known before it is composed: its own To addresses in
// place of this mail's, the same sender, CC and BCC.
bool NextEnvelope(const TVqEnvelope& current, size_t toCount, const std::string& nextAddress, TVqEnvelope& next) {
  if (nextAddress.empty()) return false;
  TVqEMailAddressList to;
  if (to.SetAddressesText(nextAddress) != TAddressTextEnd::Closed || to.Empty()) return false;
  next.reversePath = current.reversePath;
  next.recipients.clear();
  for (const TVqEMailAddressItem& item : to) next.recipients.push_back(item.Address);
  next.recipients.insert(next.recipients.end(), current.recipients.begin() + static_cast<std::ptrdiff_t>(toCount),
                         current.recipients.end());
  return true;
}

// A refused To address means that this recipient did not get the mail, whoever else did.
bool ToRefused(const TVqMailOutcome& outcome, const TVqEnvelope& envelope, size_t toCount) {
  for (size_t i = 0; i < toCount && i < envelope.recipients.size(); ++i) {
    const std::string prefix = envelope.recipients[i] + ": ";
    for (const std::string& refused : outcome.refusedRecipients)
      if (refused.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

// Whether the connection ended before anything of the mail could arrive: broken, or closed
// by the server with 421 (e.g. at its limit of mails per connection).
bool KeptConnectionEnded(const TVqMailOutcome& outcome) {
  if (outcome.EndSent) return false;
  return outcome.result == TVqMailResult::LostBeforeEnd ||
         (outcome.result == TVqMailResult::TemporaryFailure && !outcome.ConnectionUsable);
}

class TBulkRun {
 public:
  TBulkRun(TVqSMTP& smtp, TVqMessage& message, const TRunContext& run, const TBulkMailSteps& steps,
           TDeliveryWaiter& waiter, TBulkShared& shared)
      : smtp_(smtp),
        message_(message),
        run_(run),
        settings_(run.delivery),
        steps_(steps),
        waiter_(waiter),
        report_(shared.report),
        rules_(settings_.Rules()),
        limiter_(shared.limiter),
        retry_(settings_.retryCount, settings_.retryPauseSeconds) {}

  // One address; false when it did not get the mail. Never raises.
  bool Send(const std::string& address, const std::string* nextAddress);
  void Close() {
    if (smtp_.ConnectionOpen()) smtp_.QuitAndClose(true);
  }
  // A connection that may carry no further mail says goodbye at once, not at the next mail.
  void CloseWhenFull() {
    if (!ConnectionHasRoom()) Close();
  }

 private:
  bool Deliver(const std::string& address, const std::string* nextAddress);
  // reused: whether the mail went over a connection kept from an earlier mail.
  TVqMailOutcome Attempt(const TVqEnvelope& envelope, const TVqEnvelope* next, bool& reused);
  bool OpenConnection(TVqMailOutcome& outcome);
  bool Wait(TDeliveryWaiter::Clock::time_point until, const std::string& why);
  bool ConnectionHasRoom() const {
    return settings_.mailsPerConnection == 0 || mailsOnConnection_ < settings_.mailsPerConnection;
  }

  TVqSMTP& smtp_;
  TVqMessage& message_;
  const TRunContext& run_;
  const TDeliverySettings& settings_;
  const TBulkMailSteps& steps_;
  TDeliveryWaiter& waiter_;
  TFailedRecipientsReport& report_;
  const TPerRecipientRules rules_;
  TRateLimiter& limiter_;
  TRetryPolicy retry_;
  int32_t mailsOnConnection_ = 0;
};

bool TBulkRun::Wait(TDeliveryWaiter::Clock::time_point until, const std::string& why) {
  const auto wait = until - waiter_.Now();
  if (wait <= TDeliveryWaiter::Clock::duration::zero()) return !waiter_.Cancelled();
  LogLine("    SMTP.Wait : Warte " + SecondsText(wait) + " s (" + why + ")");
  steps_.progress("Warte " + SecondsText(wait) + " s (" + why + ")");
  return waiter_.WaitUntil(until);
}

bool TBulkRun::OpenConnection(TVqMailOutcome& outcome) {
  Close();
  steps_.configureConnection();
  mailsOnConnection_ = 0;
  LogLine("   Starte SMTP.Sendmail");
  try {
    smtp_.OpenSession();
    return true;
  } catch (const EVqReplyRFCError& e) {
    const int code = e.ReplyCode();
    outcome.result = code >= 400 && code < 500 ? TVqMailResult::TemporaryFailure : TVqMailResult::Refused;
    outcome.error = e.what();
  } catch (const std::exception& e) {
    outcome.result = TVqMailResult::LostBeforeEnd;
    outcome.error = e.what();
  }
  outcome.ConnectionUsable = false;
  try {
    smtp_.QuitAndClose(false);
  } catch (const std::exception&) {
    // the first error is the one to report
  }
  return false;
}

TVqMailOutcome TBulkRun::Attempt(const TVqEnvelope& envelope, const TVqEnvelope* next, bool& reused) {
  TVqMailOutcome outcome;
  reused = smtp_.ConnectionOpen() && ConnectionHasRoom();
  if (reused) {
    LogLine("    SMTP.Reuse : Verbindung wird weiterverwendet (Mail " + std::to_string(mailsOnConnection_ + 1) +
            " dieser Verbindung)");
  } else if (!OpenConnection(outcome)) {
    return outcome;
  }
  ++mailsOnConnection_;
  // Without the size check the size stays unknown to the client.
  const uint64_t size = rules_.checkSizeAhead && run_.mailSize > 0 ? static_cast<uint64_t>(run_.mailSize) : 0;
  outcome = smtp_.SendMail(message_, envelope, size, next);
  if (outcome.result != TVqMailResult::Sent && smtp_.CommandsPending()) {
    // The next mail's commands are on their way, but this mail goes first again.
    smtp_.QuitAndClose(false);
  }
  return outcome;
}

bool TBulkRun::Send(const std::string& address, const std::string* nextAddress) {
  try {
    return Deliver(address, nextAddress);
  } catch (const std::exception& e) {
    // Whatever keeps this mail from going out (a secret that cannot be fetched, a
    // connection that fails in an unforeseen way) fails this recipient, not the run.
    Close();
    steps_.reportFailure(e.what());
    report_.Failed(address);
    return false;
  }
}

bool TBulkRun::Deliver(const std::string& address, const std::string* nextAddress) {
  if (!steps_.compose(address.empty() ? nullptr : &address)) {
    report_.Failed(address);
    return false;
  }
  const TVqEnvelope envelope = EnvelopeOf(message_);
  const size_t toCount = message_.Recipients.Count();
  TVqEnvelope next;
  // The next mail's commands may follow this one's end only when it goes at once and
  // over this connection.
  const bool chain = nextAddress && settings_.mailsPerMinute <= 0 && smtp_.AllowPipelining &&
                     (settings_.mailsPerConnection == 0 || mailsOnConnection_ + 2 <= settings_.mailsPerConnection) &&
                     NextEnvelope(envelope, toCount, *nextAddress, next);

  for (int32_t attempt = 1;; ++attempt) {
    const std::string rate = "höchstens " + std::to_string(settings_.mailsPerMinute) + " Mails pro Minute";
    if (!Wait(limiter_.Reserve(waiter_.Now()), rate)) break;
    bool reused = false;
    TVqMailOutcome outcome = Attempt(envelope, chain ? &next : nullptr, reused);
    if (reused && KeptConnectionEnded(outcome)) {
      // A kept connection the server has closed or broken meanwhile is replaced; that is
      // no attempt of the mail's own.
      LogLine("    SMTP.Reuse : Verbindung verloren (" + ReasonOf(outcome, rules_) + "), neue Verbindung");
      outcome = Attempt(envelope, chain ? &next : nullptr, reused);
    }
    // Where a refused copy fails the mail, its refusal is the mail's error and needs no line of its own.
    if (!rules_.refusedCopyFailsMail)
      for (const std::string& refused : outcome.refusedRecipients)
        LogLine("    SMTP.Recipient : Abgelehnt: " + refused);

    if (outcome.result == TVqMailResult::Sent) {
      LogLine("    SMTP.Sendmail : OK");
      if (!ToRefused(outcome, envelope, toCount)) {
        report_.Sent();
        return true;
      }
      report_.Failed(address);
      return false;
    }
    if (!waiter_.Cancelled() && retry_.MayRetry(outcome.result, attempt)) {
      const auto pause = retry_.PauseAfter(attempt);
      LogLine("    SMTP.Retry : Versuch " + std::to_string(attempt + 1) + " von " +
              std::to_string(settings_.retryCount + 1) + " nach " + std::to_string(pause.count()) + " s (" +
              ReasonOf(outcome, rules_) + ")");
      if (!Wait(waiter_.Now() + pause, "vor dem nächsten Versuch")) break;
      continue;
    }
    if (outcome.result == TVqMailResult::LostAfterEnd) {
      steps_.reportFailure("Die Verbindung brach nach dem Ende der Nachricht ab (" + outcome.error +
                           "). Die Mail wurde möglicherweise zugestellt und wird deshalb nicht noch einmal gesendet.");
      report_.PossiblyDelivered(address);
    } else {
      steps_.reportFailure(ReasonOf(outcome, rules_));
      report_.Failed(address);
    }
    return false;
  }
  steps_.reportFailure("Der Versand wurde abgebrochen.");
  report_.Failed(address);
  return false;
}

}  // namespace

TBulkRunResult RunBulkSend(TVqSMTP& smtp, TVqMessage& message, TBulkShared& shared, TRunContext& run,
                           const TBulkMailSteps& steps, TDeliveryWaiter& waiter) {
  TRecipientSource& recipients = shared.recipients;
  TFailedRecipientsReport& report = shared.report;
  const TPerRecipientRules rules = run.delivery.Rules();
  smtp.AllowPipelining = run.delivery.pipelining;
  smtp.OnPipelinedReply = [](const std::string& command, const std::string& reply) {
    LogLine("    SMTP.Pipelining : " + command + " : " + reply);
  };
  if (!rules.refusedCopyFailsMail) {
    // Leaving continueSending true goes on with the other recipients.
    smtp.OnFailedRecipient = [](TVqComponent*, const std::string&, const std::string&, const std::string&, bool&) {};
  }
  TBulkRun bulk(smtp, message, run, steps, waiter, shared);
  TBulkRunResult result;
  // Each address is taken one ahead, so that its commands may follow the mail before it.
  std::string address;
  std::string next;
  bool nextTaken = recipients.Next(next);
  while (nextTaken) {
    address = std::move(next);
    nextTaken = recipients.Next(next);
    const bool stopped = waiter.Cancelled();
    if (stopped) {
      result.stoppedEarly = true;
      if (!rules.accountsForUntried) {
        result.allSent = false;
        break;
      }
    }
    LogLine(" DoSending (Start OneMailPerReceipt: " + address + ")");
    run.flags.transferFinished = false;
    bool sent = false;
    if (stopped) {
      report.Failed(address);
    } else {
      sent = bulk.Send(address, nextTaken ? &next : nullptr);
      bulk.CloseWhenFull();
    }
    if (!sent) steps.notSent();
    result.allSent = result.allSent && sent;
    LogLine("  Ende SendMail");
    LogLine(" DoSending (Ende OneMailPerReceipt: " + address + ")");
  }
  bulk.Close();
  smtp.OnPipelinedReply = nullptr;
  smtp.OnFailedRecipient = nullptr;
  return result;
}
