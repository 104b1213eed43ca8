#pragma once
// The batch parameters of the delivery settings. Unlike the older keys, which count
// anywhere in a line, these are recognised only at the start of a line, so that no subject
// or other line of an existing command line or parameter file changes its meaning. A line
// that begins with one of them is that parameter alone: older keys inside its value (a
// path such as /var/log/velquint/failed.txt) do not count.
#include <string>

// Applies the line to DeliverySettings when it is one of these parameters. Returns the
// German message of an unusable value, else an empty text.
std::string ApplyDeliveryParameter(const std::string& trimmedLine);
// True when the upper-cased line begins with one of these parameters.
bool IsDeliveryParameterLine(const std::string& upperLine);
// True when the upper-cased line holds one of the older keys anywhere and is not a
// delivery parameter.
bool HoldsOlderParameterKey(const std::string& upperLine);
// True when the parameter holds the older key (e.g. "/LOG") and is not a delivery parameter.
bool HasOlderKey(const std::string& parameter, const char* key);
