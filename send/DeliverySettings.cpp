/*
 * Reads the delivery settings from the ini file, each number falling back to its default on its
 * own; failedRecipientsFile is not read here and stays empty.
 */
#include "send/DeliverySettings.h"

#include "platform/AsciiText.h"
#include "platform/IniProfile.h"

namespace {

// A negative number counts as unusable: "-5" gives the default, while "0" is kept.
int32_t ReadCount(const std::string& iniPath, const char* key, int32_t defaultValue) {
  const int32_t value = TextToInt(ReadIniValue(iniPath, "SETTINGS", key, ""), defaultValue);
  return value < 0 ? defaultValue : value;
}

}  // namespace

TDeliverySettings ReadDeliverySettings(const std::string& iniPath) {
  const TDeliverySettings defaults;
  TDeliverySettings settings;
  settings.mailsPerConnection = ReadCount(iniPath, "MailsPerConnection", defaults.mailsPerConnection);
  settings.pipelining = ReadCount(iniPath, "Pipelining", 0) != 0;
  settings.mailsPerMinute = ReadCount(iniPath, "MailsPerMinute", defaults.mailsPerMinute);
  settings.retryCount = ReadCount(iniPath, "RetryCount", defaults.retryCount);
  settings.retryPauseSeconds = ReadCount(iniPath, "RetryPause", defaults.retryPauseSeconds);
  const int32_t parallel = ReadCount(iniPath, "MailsInParallel", defaults.mailsInParallel);
  // A value out of range is not cut to the limit: 100 is taken, but 101 leaves the default of 1.
  if (parallel >= 1 && parallel <= TDeliverySettings::kMaxMailsInParallel) settings.mailsInParallel = parallel;
  return settings;
}
