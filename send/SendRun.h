#pragma once
#include "send/RunContext.h"

// Sends the run's request (with the selected account); the outcome of the last mail is
// left in run.flags.sentOk.
void DoSending(TRunContext& run);
