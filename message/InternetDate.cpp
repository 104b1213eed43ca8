/*
 * Formats the local clock fields with fixed English tables instead of strftime, whose names follow
 * the locale. The offset comes from the same LocalTimeAt result as the fields, so both belong to
 * the same moment.
 */
#include "message/InternetDate.h"

#include <cstdio>
#include <cstdlib>

#include "platform/LocalTime.h"

std::string InternetDateText(std::time_t when) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::optional<TLocalTime> clock = LocalTimeAt(when);
  if (!clock) throw EVqTimeZoneError("Failed attempting to retrieve time zone information.");
  const std::tm& local = clock->fields;
  long offsetMinutes = clock->utcOffsetSeconds / 60;
  // The sign is taken before labs removes it: -12600 seconds are -210 minutes, written as -0330.
  char sign = offsetMinutes >= 0 ? '+' : '-';
  offsetMinutes = std::labs(offsetMinutes);
  char text[64];
  std::snprintf(text, sizeof text, "%s, %d %s %04d %02d:%02d:%02d %c%02ld%02ld", kDays[local.tm_wday], local.tm_mday,
                kMonths[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec, sign,
                offsetMinutes / 60, offsetMinutes % 60);
  return text;
}
