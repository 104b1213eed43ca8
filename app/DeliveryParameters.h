#pragma once
// The batch parameters of the delivery settings (/MAILSPERCONNECTION:, /MAILSPERMINUTE:,
// /RETRYCOUNT:, /FAILEDLIST:, /PIPELINING,
// /PARALLEL:). Unlike the older keys, which count anywhere in a
// line, these count only at the start of a line (app/ParameterKeys.h).
#include <string>

#include "app/ParameterLine.h"
#include "send/DeliverySettings.h"

// Applies the line to the settings when it is one of these parameters. Returns the German
// message of an unusable value, else an empty text.
std::string ApplyDeliveryParameter(const TParameterLine& line, TDeliverySettings& settings);
