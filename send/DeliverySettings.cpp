#include "send/DeliverySettings.h"

#include "platform/AsciiText.h"
#include "platform/IniProfile.h"

TDeliverySettings DeliverySettings;

namespace {

int32_t ReadCount(const std::string& iniPath, const char* key, int32_t defaultValue) {
  const int32_t value = TextToInt(ReadIniValue(iniPath, "SETTINGS", key, ""), defaultValue);
  return value < 0 ? defaultValue : value;
}

}  // namespace

void ReadDeliverySettings(const std::string& iniPath) {
  TDeliverySettings defaults;
  DeliverySettings.mailsPerConnection = ReadCount(iniPath, "MailsPerConnection", defaults.mailsPerConnection);
  DeliverySettings.pipelining = ReadCount(iniPath, "Pipelining", 0) != 0;
  DeliverySettings.mailsPerMinute = ReadCount(iniPath, "MailsPerMinute", defaults.mailsPerMinute);
  DeliverySettings.retryCount = ReadCount(iniPath, "RetryCount", defaults.retryCount);
  DeliverySettings.retryPauseSeconds = ReadCount(iniPath, "RetryPause", defaults.retryPauseSeconds);
}
