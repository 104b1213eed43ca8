/*
 * Plays arbitrary server replies against one of five SASL mechanisms and checks the form of the
 * client's answers. For OTP and SKEY the replies first go straight into NextResponse; then, for
 * each mechanism, they become the received side of an in-memory connection driven by
 * TVqSASLExchange. Both passes share one mechanism object, so the second starts from the state the
 * first left. An EVqException is an accepted outcome, while a failed FUZZ_CHECK aborts.
 */
#include <algorithm>
#include <cctype>
#include <memory>

#include "sasl/VqSASLCRAM.h"
#include "sasl/VqSASLExchange.h"
#include "sasl/VqSASLLogin.h"
#include "sasl/VqSASLOneTime.h"
#include "sasl/VqSASLPlain.h"
#include "sasl/VqUserPassProvider.h"
#include "smtp/connection/VqIOHandlerStream.h"
#include "smtp/connection/VqTCPConnection.h"
#include "tests/fuzz/FuzzTarget.h"

namespace {

std::unique_ptr<TVqSASLUserPass> Mechanism(unsigned char choice) {
  // The remainder maps any byte to a mechanism: 'A' is 65, so it picks OTP. Reordering the cases
  // changes what stored inputs exercise.
  switch (choice % 5) {
    case 0: return std::make_unique<TVqSASLOTP>();
    case 1: return std::make_unique<TVqSASLSKey>();
    case 2: return std::make_unique<TVqSASLCRAMMD5>();
    case 3: return std::make_unique<TVqSASLLogin>();
    default: return std::make_unique<TVqSASLPlain>();
  }
}

// Counts words and aborts on a leading or doubled blank, where end equals pos. "AB CD" ends words
// at 2 and 5 and gives 2; empty text gives 0.
int WordCount(std::string_view text) {
  int words = 0;
  for (size_t pos = 0; pos < text.size();) {
    size_t end = std::min(text.find(' ', pos), text.size());
    FUZZ_CHECK(end > pos);  // single blanks only
    ++words;
    pos = end + 1;
  }
  return words;
}

}  // namespace

// First byte: the mechanism; the rest: what the server replies to the AUTH exchange.
VQ_FUZZ_TARGET(sasl_challenge) {
  if (input.empty()) return;
  // Declared before the mechanism, which is handed its address, so that it is destroyed after it.
  TVqUserPassProvider provider;
  provider.Username = "user";
  provider.Password = "pass phrase";
  std::unique_ptr<TVqSASLUserPass> mechanism = Mechanism(static_cast<unsigned char>(input[0]));
  mechanism->SetUserPassProvider(&provider);
  std::string_view replies = input.substr(1);

  // The challenge alone, as an OTP or SKEY mechanism gets it after the user name.
  if (dynamic_cast<TVqSASLOTP*>(mechanism.get()) || dynamic_cast<TVqSASLSKey*>(mechanism.get())) {
    try {
      (void)mechanism->InitialResponse("host", "smtp");
      std::string answer = mechanism->NextResponse(std::string(replies), "host", "smtp");
      // An empty OTP answer is accepted and skips the format checks; an SKEY answer must have six
      // words even then.
      if (dynamic_cast<TVqSASLOTP*>(mechanism.get()) && !answer.empty()) {
        FUZZ_CHECK(answer.rfind("word:", 0) == 0);
        FUZZ_CHECK(WordCount(std::string_view(answer).substr(5)) == 6);
      }
      if (dynamic_cast<TVqSASLSKey*>(mechanism.get())) FUZZ_CHECK(WordCount(answer) == 6);
    } catch (const EVqException&) {
    }
  }

  // The whole exchange over a connection: every line we send after the command is base64.
  TVqMemoryStream received{std::string(replies)}, sent;
  auto handler = std::make_unique<TVqIOHandlerStream>(&sent, &received);
  handler->MaxLineLength = 4096;
  handler->Open();
  TVqTCPConnection connection;
  connection.SetIOHandler(std::move(handler));
  try {
    TVqSASLExchange exchange(connection, "AUTH", "host", "smtp", {"235"}, {"334"}, true);
    (void)exchange.Try(*mechanism);
  } catch (const EVqException&) {
  }
  const std::string& lines = sent.Bytes();
  // The first line is the command itself and is skipped. start rests on the CR LF before the line
  // to check: in "AUTH LOGIN\r\ndXNlcg==\r\n" it is 10, the line spans 12 to 20, and at 20 nothing
  // follows, so the loop ends.
  size_t start = lines.find("\r\n");
  while (start != std::string::npos && start + 2 < lines.size()) {
    size_t end = lines.find("\r\n", start + 2);
    FUZZ_CHECK(end != std::string::npos);
    for (size_t i = start + 2; i < end; ++i)
      FUZZ_CHECK(std::isalnum(static_cast<unsigned char>(lines[i])) || lines[i] == '+' || lines[i] == '/' ||
                 lines[i] == '=');
    start = end;
  }
}
