#pragma once

// Sends the current request (MailRequest with the selected account); the outcome of the
// last mail is left in RunFlags.sentOk.
void DoSending();
