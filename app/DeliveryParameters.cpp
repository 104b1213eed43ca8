#include "app/DeliveryParameters.h"

#include <charconv>

#include "platform/AsciiText.h"
#include "send/DeliverySettings.h"

namespace {

// Every key the parameter reader knows from before, wherever it stands in a line.
constexpr const char* kOlderKeys[] = {
    "/A:", "/S:", "/M:", "/T:", "/C:", "/B:", "/D:", "/Y:", "/P:", "/ONEMAILPERRECEIPT", "/SILENT", "/LOG"};

// The keys of the delivery settings that take a value. A line that begins with one of them
// is that parameter only: its value (a path like /var/log/…) may hold an older key.
constexpr const char* kDeliveryKeysWithValue[] = {
    "/MAILSPERCONNECTION:", "/MAILSPERMINUTE:", "/RETRYCOUNT:", "/FAILEDLIST:"};

bool StartsWith(const std::string& upper, const std::string& key) { return upper.compare(0, key.size(), key) == 0; }

std::string ReadCount(const std::string& key, const std::string& value, int32_t& target) {
  int32_t number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (error != std::errc() || end != value.data() + value.size() || number < 0) {
    return "Der Parameter " + key + " erwartet eine ganze Zahl ab 0, nicht \"" + value + "\".";
  }
  target = number;
  return {};
}

}  // namespace

bool IsDeliveryParameterLine(const std::string& upperLine) {
  for (const char* key : kDeliveryKeysWithValue)
    if (StartsWith(upperLine, key)) return true;
  return upperLine == "/PIPELINING";
}

bool HoldsOlderParameterKey(const std::string& upperLine) {
  if (IsDeliveryParameterLine(upperLine)) return false;
  for (const char* key : kOlderKeys) {
    if (upperLine.find(key) != std::string::npos) return true;
  }
  return false;
}

bool HasOlderKey(const std::string& parameter, const char* key) {
  return !IsDeliveryParameterLine(UpperCaseAscii(TrimText(parameter))) && ContainsTextAscii(parameter, key);
}

std::string ApplyDeliveryParameter(const std::string& trimmedLine) {
  const std::string upper = UpperCaseAscii(trimmedLine);
  if (!IsDeliveryParameterLine(upper)) return {};
  auto valueAfter = [&](const std::string& key) { return trimmedLine.substr(key.size()); };

  if (upper == "/PIPELINING") {
    DeliverySettings.pipelining = true;
    return {};
  }
  for (auto [key, target] :
       {std::pair<const char*, int32_t*>{"/MAILSPERCONNECTION:", &DeliverySettings.mailsPerConnection},
        {"/MAILSPERMINUTE:", &DeliverySettings.mailsPerMinute},
        {"/RETRYCOUNT:", &DeliverySettings.retryCount}}) {
    if (StartsWith(upper, key)) return ReadCount(key, valueAfter(key), *target);
  }
  const std::string failedList = "/FAILEDLIST:";
  if (StartsWith(upper, failedList)) {
    const std::string path = valueAfter(failedList);
    if (path.empty())
      return "Der Parameter /FAILEDLIST: braucht den Pfad der Datei für die nicht erreichten Empfänger.";
    DeliverySettings.failedRecipientsFile = path;
  }
  return {};
}
