/*
 * Turns a Unix time into local calendar fields with their UTC offset, and writes such fields as
 * date text. LocalTimeAt converts seconds to FILETIME ticks, then to UTC and local SYSTEMTIME
 * values, and derives the day of the year and the offset from differences in ticks.
 * RegionalDateText goes from std::tm through SYSTEMTIME to the user's formats and falls back to
 * the neutral form when Windows gives no text.
 */
#include "platform/LocalTime.h"

#include <windows.h>

#include <cstdio>

#include "platform/win32/WideText.h"

// The Windows API, not the C runtime: its local time follows the system's time zone
// (the runtime's follows a TZ variable when one is set) and knows the user's regional formats.
namespace {

constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kUnixEpochTicks = 116'444'736'000'000'000;  // 1970-01-01 in 100 ns since 1601

// Reads the fields as UTC, whatever zone they are in, so only differences between two results
// matter for local times. A date Windows rejects gives 0.
int64_t TicksOf(const SYSTEMTIME& time) {
  FILETIME file{};
  if (!::SystemTimeToFileTime(&time, &file)) return 0;
  return (static_cast<int64_t>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
}

// Counts whole days from January 1, as tm_yday does: January 1 gives 0 and February 1 gives 31.
// With the time of day cleared and no zone applied, daylight saving cannot make a day shorter or
// longer.
int DayOfYear(const SYSTEMTIME& time) {
  SYSTEMTIME newYear{};
  newYear.wYear = time.wYear;
  newYear.wMonth = 1;
  newYear.wDay = 1;
  SYSTEMTIME midnight = time;
  midnight.wHour = midnight.wMinute = midnight.wSecond = midnight.wMilliseconds = 0;
  return static_cast<int>((TicksOf(midnight) - TicksOf(newYear)) / (kTicksPerSecond * 86400));
}

// By the time zone's rules of that year (daylight saving time has moved over the years).
bool LocalOf(const SYSTEMTIME& utc, SYSTEMTIME& local) {
  DYNAMIC_TIME_ZONE_INFORMATION zone{};
  TIME_ZONE_INFORMATION ofYear{};
  const bool knowsYear = ::GetDynamicTimeZoneInformation(&zone) != TIME_ZONE_ID_INVALID &&
                         ::GetTimeZoneInformationForYear(utc.wYear, &zone, &ofYear);
  // A null zone makes Windows apply the currently active one, the fallback when the rules of that
  // year cannot be read.
  return ::SystemTimeToTzSpecificLocalTime(knowsYear ? &ofYear : nullptr, &utc, &local) != 0;
}

SYSTEMTIME SystemTimeOf(const std::tm& time) {
  SYSTEMTIME system{};
  system.wYear = static_cast<WORD>(time.tm_year + 1900);
  system.wMonth = static_cast<WORD>(time.tm_mon + 1);
  system.wDay = static_cast<WORD>(time.tm_mday);
  system.wDayOfWeek = static_cast<WORD>(time.tm_wday);
  system.wHour = static_cast<WORD>(time.tm_hour);
  system.wMinute = static_cast<WORD>(time.tm_min);
  system.wSecond = static_cast<WORD>(time.tm_sec);
  return system;
}

// The neutral form: "12/14/24" and "09:05:07".
std::string NeutralText(const std::tm& time, TDateParts parts) {
  char text[64];
  // The second modulo keeps years before 1900 positive: tm_year 124 gives 24, and -1 (1899) gives
  // 99.
  int length = std::snprintf(text, sizeof text, "%02d/%02d/%02d", time.tm_mon + 1, time.tm_mday,
                             ((time.tm_year % 100) + 100) % 100);
  if (parts == TDateParts::ShortDateLongTime) {
    length += std::snprintf(text + length, sizeof text - static_cast<size_t>(length), " %02d:%02d:%02d", time.tm_hour,
                            time.tm_min, time.tm_sec);
  }
  return std::string(text, static_cast<size_t>(length));
}

// The user's short date or long time; empty when Windows cannot write it.
template <typename TFormatter>
std::string UserText(TFormatter format) {
  wchar_t text[128] = {};
  const int length = format(text, static_cast<int>(sizeof text / sizeof text[0]));
  // The length counts the terminating null, so 0 is a failure and 1 an empty text; "9:05" comes
  // back as 5 and 4 characters are kept.
  return length > 1 ? Narrow(std::wstring_view(text, static_cast<size_t>(length - 1))) : std::string();
}

}  // namespace

std::optional<TLocalTime> LocalTimeAt(std::time_t when) {
  const int64_t ticks = static_cast<int64_t>(when) * kTicksPerSecond + kUnixEpochTicks;
  // FILETIME cannot express a moment before 1601.
  if (ticks < 0) return std::nullopt;
  const FILETIME file{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME utc{};
  SYSTEMTIME local{};
  if (!::FileTimeToSystemTime(&file, &utc) || !LocalOf(utc, local)) return std::nullopt;
  TLocalTime result;
  result.fields.tm_year = local.wYear - 1900;
  result.fields.tm_mon = local.wMonth - 1;
  result.fields.tm_mday = local.wDay;
  result.fields.tm_wday = local.wDayOfWeek;
  result.fields.tm_yday = DayOfYear(local);
  result.fields.tm_hour = local.wHour;
  result.fields.tm_min = local.wMinute;
  result.fields.tm_sec = local.wSecond;
  // Both are read as if UTC, so their difference is the offset: local 13:00 against 12:00 UTC
  // gives 3600.
  result.utcOffsetSeconds = static_cast<long>((TicksOf(local) - TicksOf(utc)) / kTicksPerSecond);
  DYNAMIC_TIME_ZONE_INFORMATION zone{};
  if (::GetDynamicTimeZoneInformation(&zone) != TIME_ZONE_ID_INVALID) {
    // Bias is the minutes added to local time to reach UTC, hence the minus: a Bias of -60 with
    // StandardBias 0 gives 3600. An offset of 7200 then differs and sets tm_isdst.
    const long standardOffset = -(zone.Bias + zone.StandardBias) * 60L;
    result.fields.tm_isdst = result.utcOffsetSeconds != standardOffset ? 1 : 0;
  }
  return result;
}

std::string RegionalDateText(const std::tm& time, TDateParts parts, TDateRegion region) {
  if (region == TDateRegion::Neutral) return NeutralText(time, parts);
  const SYSTEMTIME system = SystemTimeOf(time);
  const std::string date = UserText([&](wchar_t* text, int size) {
    return ::GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &system, nullptr, text, size, nullptr);
  });
  if (date.empty()) return NeutralText(time, parts);
  if (parts == TDateParts::ShortDate) return date;
  const std::string clock = UserText([&](wchar_t* text, int size) {
    return ::GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &system, nullptr, text, size);
  });
  // When the time cannot be written the date is dropped too, so one text never mixes the regional
  // and neutral forms.
  return clock.empty() ? NeutralText(time, parts) : date + " " + clock;
}
