/*
 * Runs one AUTH exchange: Try sends the command, then hands the server's decoded challenges to the
 * mechanism and sends back its encoded answers until a reply is no longer a continuation. The
 * state between steps is the client's LastReply, which SendAndAccept refreshes and IsSuccess,
 * IsContinuation and Challenge read, so their results hold only until the next line is sent. Once
 * a response has gone out, Try calls EndExchange before it returns or raises EVqSASLTooManyRounds.
 */
#include "sasl/VqSASLExchange.h"

#include <algorithm>

#include "platform/AsciiText.h"
#include "sasl/VqSASL.h"
#include "sasl/VqSASLExceptions.h"
#include "smtp/connection/VqTCPConnection.h"

namespace {

bool Contains(const std::vector<std::string>& codes, const std::string& code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

}  // namespace

TVqSASLExchange::TVqSASLExchange(TVqTCPConnection& client, std::string command, std::string host, std::string service,
                                 std::vector<std::string> successCodes, std::vector<std::string> continueCodes,
                                 bool canInitialResponse)
    : client_(client),
      command_(std::move(command)),
      host_(std::move(host)),
      service_(std::move(service)),
      successCodes_(std::move(successCodes)),
      continueCodes_(std::move(continueCodes)),
      canInitialResponse_(canInitialResponse) {}

bool TVqSASLExchange::IsSuccess() const { return Contains(successCodes_, client_.LastReply().Code()); }

bool TVqSASLExchange::IsContinuation() const { return Contains(continueCodes_, client_.LastReply().Code()); }

bool TVqSASLExchange::SendAndAccept(const std::string& line) {
  client_.ExecCommand(line, -1);
  return IsSuccess() || IsContinuation();
}

std::string TVqSASLExchange::Challenge() const {
  std::string text;
  // The lines of a longer reply are joined with CRLF and trimmed first, so the decoder gets one
  // text.
  for (const std::string& line : client_.LastReply().Text) {
    if (!text.empty()) text += "\r\n";
    text += line;
  }
  return decoder_.DecodeBytes(TrimView(text));
}

void TVqSASLExchange::RaiseTooManyRounds() const {
  const TVqReplySMTP& reply = client_.LastReply();
  // front() needs at least one line, so a reply without text is quoted by its code alone; longer
  // text is cut to 100 bytes.
  std::string text = reply.Text.empty() ? std::string() : reply.Text.front().substr(0, 100);
  throw EVqSASLTooManyRounds("Die Anmeldung wurde abgebrochen: der Server verlangte mehr als " +
                             std::to_string(kMaxChallengeRounds) +
                             " Rückfragen-Runden, so viele braucht kein Anmeldeverfahren. Bitte den Server "
                             "prüfen. Letzte Antwort des Servers: \"" +
                             reply.Code() + " " + text + "\"");
}

bool TVqSASLExchange::Try(TVqSASL& mechanism) {
  const std::string start = command_ + " " + mechanism.MechanismName();

  // Step 1: the command, with the first response when the mechanism has one to give.
  bool started = false;
  if (canInitialResponse_) {
    // Without a value here, started stays false and the bare command goes out below.
    if (std::optional<std::string> initial = mechanism.InitialResponse(host_, service_)) {
      if (!SendAndAccept(start + " " + encoder_.EncodeBytes(*initial))) {
        mechanism.EndExchange();
        return false;
      }
      started = true;
    }
  }
  // No EndExchange on this way out: the mechanism has given no response yet.
  if (!started && !SendAndAccept(start)) return false;

  if (IsSuccess()) {
    if (started) mechanism.EndExchange();
    return true;
  }

  // Step 2: the first challenge, unless the first response went with the command.
  int rounds = 0;
  if (!started) {
    ++rounds;
    std::string response = mechanism.FirstResponse(Challenge(), host_, service_);
    if (!SendAndAccept(encoder_.EncodeBytes(response))) {
      mechanism.EndExchange();
      return false;
    }
  }

  // Step 3: every further challenge, until the server gives a final reply.
  while (IsContinuation()) {
    // An answered first challenge above is already round 1, which leaves nine for NextResponse;
    // after an initial response it gets ten. Either way the eleventh continuation raises
    // unanswered.
    if (++rounds > kMaxChallengeRounds) {
      mechanism.EndExchange();
      RaiseTooManyRounds();
    }
    std::string response = mechanism.NextResponse(Challenge(), host_, service_);
    if (!SendAndAccept(encoder_.EncodeBytes(response))) {
      mechanism.EndExchange();
      return false;
    }
  }
  mechanism.EndExchange();
  return IsSuccess();
}
