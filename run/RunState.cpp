/*
 * Inserts an attachment by binary search, which relies on the list already being sorted by the
 * same case-ignoring comparison.
 */
#include "run/RunState.h"

#include <algorithm>

#include "platform/AsciiText.h"

void AddAttachment(TMailRequest& request, const std::string& path) {
  auto& list = request.attachments;
  auto place = std::upper_bound(list.begin(), list.end(), path,
                                [](const std::string& a, const std::string& b) { return CompareTextAscii(a, b) < 0; });
  list.insert(place, path);
}
