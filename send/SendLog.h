#pragma once
#include <string>

#include "run/LogFile.h"
#include "run/RunState.h"

// A line of the send run's trace, written only while logging is on.
inline void LogLine(const std::string& text) {
  if (RunFlags.logEnabled) WriteLog(text);
}
