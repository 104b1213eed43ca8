#include "smtp/connection/VqIOHandlerStream.h"
#include "smtp/connection/VqTCPConnection.h"
#include "tests/fuzz/FuzzTarget.h"

// Whatever a server sends, reading replies ends in replies or in our own exceptions.
VQ_FUZZ_TARGET(smtp_reply) {
  TVqMemoryStream received{std::string(input)}, sent;
  auto handler = std::make_unique<TVqIOHandlerStream>(&sent, &received);
  handler->MaxLineLength = 512;
  handler->Open();
  TVqTCPConnection connection;
  connection.SetIOHandler(std::move(handler));
  try {
    for (int replies = 0; replies < 64; ++replies) {
      int code = connection.ReadReply();
      const TVqReplySMTP& reply = connection.LastReply();
      FUZZ_CHECK(code == 0 || (code >= 100 && code <= 999));
      FUZZ_CHECK(code == reply.CodeNumber());
      (void)reply.Summary();
      // "c.sss.ddd" cut to 1, 3 and 3 digits (a class like "4x" reads as 0 by design).
      if (reply.EnhancedCode.Available()) {
        std::string enhanced = reply.EnhancedCode.ReplyAsStr();
        size_t first = enhanced.find('.'), second = enhanced.find('.', first + 1);
        FUZZ_CHECK(first == 1 && second != std::string::npos && second - first - 1 <= 3 &&
                   enhanced.size() - second - 1 <= 3);
      }
      try {
        reply.RaiseAsError();
      } catch (const EVqSMTPReplyError& error) {
        FUZZ_CHECK(error.ReplyCode() == code);
      }
    }
  } catch (const EVqException&) {
    // Refused replies, over-long lines and the end of the input are reported this way.
  }
}
