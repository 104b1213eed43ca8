#pragma once
// The client and the message of the send path, alive for the whole process, and the
// login helpers of the current mail (replaced for every mail).
#include <memory>
#include <vector>

#include "message/VqMessage.h"
#include "sasl/VqOAuthTokenSource.h"
#include "sasl/VqSASL.h"
#include "sasl/VqUserPassProvider.h"
#include "smtp/VqSMTPPipeline.h"

struct TSendComponents {
  TVqSMTPBulk SMTP;
  TVqMessage Message;
  // Declared after SMTP so that they go first: a mechanism leaving takes its list entry along.
  std::unique_ptr<TVqUserPassProvider> userPass;
  // Set for an account that logs in with an OAuth token: its token mechanisms go first
  // and no password is tried.
  std::unique_ptr<TVqOAuthTokenSource> oauth;
  std::vector<std::unique_ptr<TVqSASL>> mechanisms;
};

TSendComponents& SendComponents();
