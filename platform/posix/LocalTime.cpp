/*
 * Breaks a time down into local fields with their UTC offset and formats dates in the user's or a
 * neutral locale. Both locale objects are created at first use and kept for the process.
 */
#include "platform/LocalTime.h"

#include <locale.h>

namespace {

locale_t NeutralTimeLocale() {
  static locale_t locale = ::newlocale(LC_TIME_MASK, "C", locale_t{});
  return locale;
}

locale_t UserTimeLocale() {
  static locale_t locale = [] {
    // The empty name takes the locale from the environment, without touching the process-wide one
    // set by setlocale.
    locale_t user = ::newlocale(LC_TIME_MASK, "", locale_t{});
    return user != locale_t{} ? user : NeutralTimeLocale();
  }();
  return locale;
}

}  // namespace

std::optional<TLocalTime> LocalTimeAt(std::time_t when) {
  TLocalTime local;
  if (::localtime_r(&when, &local.fields) == nullptr) return std::nullopt;
  local.utcOffsetSeconds = local.fields.tm_gmtoff;
  return local;
}

std::string RegionalDateText(const std::tm& time, TDateParts parts, TDateRegion region) {
  const char* format = parts == TDateParts::ShortDate ? "%x" : "%x %X";
  locale_t locale = region == TDateRegion::User ? UserTimeLocale() : NeutralTimeLocale();
  char text[256];
  // Returns 0 when the text does not fit, which gives an empty string.
  size_t length = ::strftime_l(text, sizeof text, format, &time, locale);
  return std::string(text, length);
}
