#pragma once
// The date of a message header (RFC 5322): "Mon, 7 Dec 2026 09:05:03 +0100", in English
// whatever the locale, with the local offset from UTC at that moment.
#include <ctime>
#include <string>

#include "platform/VqException.h"

// Raised when the local time or its offset cannot be told.
VQ_DECLARE_EXCEPTION(EVqTimeZoneError, EVqException);

std::string InternetDateText(std::time_t when);
