#include "run/RunState.h"

#include <algorithm>

#include "platform/AsciiText.h"

TRunFlags RunFlags;
TMailRequest MailRequest;
std::string versionText;
int32_t readTimeout = 3000;
int64_t mailSize = 0;

void AddAttachment(const std::string& path) {
  auto& list = MailRequest.attachments;
  auto place = std::upper_bound(list.begin(), list.end(), path,
                                [](const std::string& a, const std::string& b) { return CompareTextAscii(a, b) < 0; });
  list.insert(place, path);
}
