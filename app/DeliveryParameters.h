#pragma once
// The batch parameters of the delivery settings. Unlike the older keys, which count
// anywhere in a line, these are recognised only at the start of a line that holds none of
// the older keys, so that no subject, path or other line of an existing command line or
// parameter file changes its meaning.
#include <string>

// Applies the line to DeliverySettings when it is one of these parameters. Returns the
// German message of an unusable value, else an empty text.
std::string ApplyDeliveryParameter(const std::string& trimmedLine);
// True when the upper-cased line holds one of the older keys anywhere.
bool HoldsOlderParameterKey(const std::string& upperLine);
