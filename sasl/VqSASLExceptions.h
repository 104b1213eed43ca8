#pragma once
// Errors of the SASL layer. Messages are fixed texts; callers show them as they are.
#include "platform/VqException.h"

VQ_DECLARE_EXCEPTION(EVqSASLException, EVqException);
VQ_DECLARE_EXCEPTION(EVqSASLMechNeeded, EVqSASLException);
VQ_DECLARE_EXCEPTION(EVqSASLNotSupported, EVqSASLException);
VQ_DECLARE_EXCEPTION(EVqSASLNotReady, EVqSASLException);
// The server kept asking for more after more rounds than any mechanism needs (German text).
VQ_DECLARE_EXCEPTION(EVqSASLTooManyRounds, EVqSASLException);
// An account that logs in with a token met a server that offers no token mechanism.
VQ_DECLARE_EXCEPTION(EVqSASLNoTokenMechanism, EVqSASLNotSupported);

VQ_DECLARE_EXCEPTION(EVqUserPassProviderUnassigned, EVqException);
VQ_DECLARE_EXCEPTION(EVqFIPSAlgorithmNotAllowed, EVqException);

VQ_DECLARE_EXCEPTION(EVqOTPError, EVqException);
VQ_DECLARE_EXCEPTION(EVqOTPUnknownMethod, EVqOTPError);
// The count of a one-time-password challenge is not a number we can compute with.
VQ_DECLARE_EXCEPTION(EVqOTPInvalidCount, EVqOTPError);
