#pragma once
// The client and the message of the send path, alive for the whole process, and the
// login helpers of the current mail (replaced for every mail).
#include "message/VqMessage.h"
#include "send/TransportSetup.h"
#include "smtp/VqSMTP.h"

struct TSendComponents {
  TVqSMTP SMTP;
  TVqMessage Message;
  // Declared after SMTP so that they go first (see TLoginHelpers).
  TLoginHelpers logins;
};

TSendComponents& SendComponents();
