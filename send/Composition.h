#pragma once
// Turns the request and the chosen account into the message of one mail, and learns its
// size: from a temporary copy when the run logs (the log names it), else computed.
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/Account.h"
#include "message/AddressNormalizing.h"
#include "message/VqMessage.h"
#include "send/RunContext.h"

// "<vlq" + the 14 digits of the local time + the fixed tail + ">".
std::string MakeMessageId(const std::tm& localTime);
// The X-Mailer header line naming this program and its version ("Version …").
std::string MailerHeaderLine(const std::string& versionText);

// The lines of the mail's text parts, made from the request's body once for all mails of a
// run: part 0's (the plain rendering of HTML; prepared, never written) and the text part's.
// Both are empty for a content type that gets no text part.
struct TTextBodies {
  std::vector<std::string> alternative;
  std::vector<std::string> text;
};
TTextBodies MakeTextBodies(const TMailRequest& request);

// Composition runs in three steps because the send run logs between them:
// the message is emptied, then it gets its X-Mailer line, then everything else from the
// run's request. The message's size is left in run.mailSize.
void ClearMessage(TRunContext& run, TVqMessage& message);
void AddMailerLine(const TRunContext& run, TVqMessage& message);
// singleAddress: the To address of a per-recipient mail, or null for the request's To text.
void ComposeContent(TRunContext& run, TVqMessage& message, const TMailAccount& account, const TTextBodies& bodies,
                    const std::string* singleAddress);
