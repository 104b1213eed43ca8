#pragma once
// The local time of a moment, and dates and times written the way the user's region does.
#include <ctime>
#include <optional>
#include <string>

// A moment as the local clock shows it, with that clock's offset from UTC at the moment.
struct TLocalTime {
  std::tm fields{};
  long utcOffsetSeconds = 0;
};

// Empty when the system cannot tell the local time of the moment.
std::optional<TLocalTime> LocalTimeAt(std::time_t when);

// Whose conventions a date follows: the user's regional settings (read once per process,
// without changing the process locale, so English header texts stay English), or the neutral
// ones every system has ("12/14/24 09:05:07"), which the user's fall back to when unusable.
enum class TDateRegion { User, Neutral };
// The short date alone, or the short date, a blank and the long time.
enum class TDateParts { ShortDate, ShortDateLongTime };

std::string RegionalDateText(const std::tm& time, TDateParts parts, TDateRegion region);
