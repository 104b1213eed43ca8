/*
 * Matches a line against the batch keys one after another and stores the value of the first key it
 * holds. Counts go through ReadCount, which writes to the settings only after the whole value has
 * passed, so an unusable one leaves the earlier setting in force. An empty result means either
 * that the value was stored or that the line is none of these parameters.
 */
#include "app/DeliveryParameters.h"

#include <charconv>
#include <limits>

namespace {

// Both bounds are inclusive. With the default upper bound the message says "ab 0", with a narrower
// one it names both ends.
std::string ReadCount(TParameterKey key, const std::string& value, int32_t& target, int32_t lowest = 0,
                      int32_t highest = std::numeric_limits<int32_t>::max()) {
  int32_t number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (error != std::errc() || end != value.data() + value.size() || number < lowest || number > highest) {
    const std::string range = highest == std::numeric_limits<int32_t>::max()
                                  ? "ab " + std::to_string(lowest)
                                  : "von " + std::to_string(lowest) + " bis " + std::to_string(highest);
    return "Der Parameter " + std::string(KeyInfo(key).text) + " erwartet eine ganze Zahl " + range + ", nicht \"" +
           value + "\".";
  }
  target = number;
  return {};
}

}  // namespace

std::string ApplyDeliveryParameter(const TParameterLine& line, TDeliverySettings& settings) {
  using enum TParameterKey;
  if (line.Holds(Pipelining)) {
    settings.pipelining = true;
    return {};
  }
  // Pointers to the three counts let them share one call; zero is allowed for each, unlike
  // /PARALLEL:, which starts at 1.
  for (auto [key, target] : {std::pair<TParameterKey, int32_t*>{MailsPerConnection, &settings.mailsPerConnection},
                             {MailsPerMinute, &settings.mailsPerMinute},
                             {RetryCount, &settings.retryCount}}) {
    if (line.Holds(key)) return ReadCount(key, line.Value(key), *target);
  }
  if (line.Holds(Parallel)) {
    return ReadCount(Parallel, line.Value(Parallel), settings.mailsInParallel, 1,
                     TDeliverySettings::kMaxMailsInParallel);
  }
  if (line.Holds(FailedList)) {
    const std::string path = line.Value(FailedList);
    if (path.empty())
      return "Der Parameter /FAILEDLIST: braucht den Pfad der Datei für die nicht erreichten Empfänger.";
    settings.failedRecipientsFile = path;
  }
  return {};
}
