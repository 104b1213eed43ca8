#include <algorithm>

#include "message/HeaderFolding.h"
#include "message/VqHeaderList.h"
#include "tests/fuzz/FuzzTarget.h"
#include "tests/fuzz/targets/FuzzInput.h"

namespace {

std::string WithoutBlanks(std::string_view text) {
  std::string kept;
  for (char c : text)
    if (static_cast<unsigned char>(c) > ' ') kept += c;
  return kept;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The header's first line is longer than the width only when no blank lies within its
// first width columns: there was nowhere to break. (Continuation lines can run longer: the
// blanks skipped right after a break are no break points.)
void CheckWidth(const std::string& line, size_t width) {
  if (line.size() <= width) return;
  // A break needs something after it: the last characters of a line do not count.
  bool breakable = false;
  for (size_t col = 0; col + 2 < width && col + 2 < line.size(); ++col) breakable |= IsBlank(line[col]);
  // A break leaves at least two characters after the scan position: a line that goes on
  // past the width with one character (and blanks or commas) is not broken.
  size_t tail = 0;
  for (size_t col = width + 1; col < line.size(); ++col) tail += !IsBlank(line[col]) && line[col] != ',';
  FUZZ_CHECK(!breakable || tail <= 1);
}

}  // namespace

VQ_FUZZ_TARGET(header_list) {
  auto fields = FuzzFields(input, 5);
  std::string_view raw = fields[0], value = fields[1], parameter = fields[2], parameterValue = fields[3];

  // Raw lines as another program wrote them: any lookups are safe.
  TVqHeaderList list;
  size_t start = 0;
  while (start <= raw.size()) {
    size_t end = std::min(raw.find('\n', start), raw.size());
    list.Add(std::string(raw.substr(start, end - start)));
    start = end + 1;
  }
  (void)list.GetHeaderValue("Subject");
  (void)list.GetHeaderParam("Content-Type", "boundary");

  // A value set is stored folded and read back with only its blanks changed.
  TVqHeaderList header;
  header.Add("Subject: first");
  header.SetHeaderValue("X-Fuzz", value);
  header.Add("X-After: last");
  std::string stored = header.GetHeaderValue("X-Fuzz");
  FUZZ_CHECK(WithoutBlanks(stored) == WithoutBlanks(value));
  FUZZ_CHECK(header.GetHeaderValue("X-After") == "last");
  // Quoted sections move breaks in ways of their own (a quote closing past the width), so
  // the widths are checked for values without them.
  if (int index = header.FindHeader("X-Fuzz"); index >= 0 && value.find('"') == value.npos)
    CheckWidth(header.Lines()[index], kHeaderFoldWidth);

  // A parameter set on a content type reads back as set (trimmed), whatever it holds.
  bool plainName = !parameter.empty() && std::all_of(parameter.begin(), parameter.end(), [](char c) {
    return c > ' ' && c < 127 && !IsHeaderSpecial(c, TVqHeaderQuotingType::QuoteMIME);
  });
  bool printable = std::all_of(parameterValue.begin(), parameterValue.end(),
                               [](char c) { return static_cast<unsigned char>(c) >= ' ' && c != 127; });
  if (plainName && printable) {
    TVqHeaderList part;
    part.SetHeaderValue("Content-Type", "multipart/mixed; boundary=\"=_x\"");
    part.SetHeaderParam("Content-Type", parameter, parameterValue);
    std::string_view expected = parameterValue;
    while (!expected.empty() && expected.front() == ' ') expected.remove_prefix(1);
    while (!expected.empty() && expected.back() == ' ') expected.remove_suffix(1);
    FUZZ_CHECK(part.GetHeaderParam("Content-Type", parameter) == std::string(expected));
  }
}
