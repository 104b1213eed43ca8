#pragma once
// Turns the request and the chosen account into the message of one mail, and writes it
// once to a temporary file to learn its size.
#include <ctime>
#include <string>
#include <string_view>

#include "accounts/Account.h"
#include "message/AddressNormalizing.h"
#include "message/VqMessage.h"

// "<vlq" + the 14 digits of the local time + the fixed tail + ">".
std::string MakeMessageId(const std::tm& localTime);
// The X-Mailer header line naming this program and its version.
std::string MailerHeaderLine();

// Composition runs in three steps because the send run logs between them:
// the message is emptied, then it gets its X-Mailer line, then everything else.
void ClearMessage(TVqMessage& message);
void AddMailerLine(TVqMessage& message);
// singleAddress: the To address of a per-recipient mail, or null for the request's To text.
void ComposeContent(TVqMessage& message, const TMailAccount& account, const std::string* singleAddress);
