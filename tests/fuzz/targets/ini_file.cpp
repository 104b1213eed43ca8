#include <map>

#include "platform/AsciiText.h"
#include "platform/IniFile.h"
#include "tests/fuzz/FuzzTarget.h"
#include "tests/fuzz/targets/FuzzInput.h"

namespace {

// Every value the file gives, by section and key as the reader sees them.
using Values = std::map<std::pair<std::string, std::string>, std::optional<std::string>>;

Values AllValues(const TIniFile& ini) {
  Values values;
  for (const std::string& section : ini.SectionNames())
    for (const std::string& key : ini.KeyNames(section))
      values[{UpperCaseAscii(section), UpperCaseAscii(key)}] = ini.Read(section, key);
  return values;
}

}  // namespace

// Fields: the file's text, then a section, key and value to write into it.
VQ_FUZZ_TARGET(ini_file) {
  auto fields = FuzzFields(input, 4);
  TIniFile ini(fields[0]);
  const Values before = AllValues(ini);
  FUZZ_CHECK(AllValues(TIniFile(ini.Text())) == before);  // writing the file back changes nothing

  std::string_view section = fields[1], key = fields[2], value = fields[3];
  if (!TIniFile::CanStore(section, key, value)) return;
  ini.Write(section, key, value);
  FUZZ_CHECK(ini.Read(section, key) == std::string(value));

  // Saved and read again: the written value and every other value as before.
  Values after = AllValues(TIniFile(ini.Text()));
  FUZZ_CHECK(after == AllValues(ini));
  const std::pair<std::string, std::string> written{UpperCaseAscii(TrimText(section)), UpperCaseAscii(TrimText(key))};
  FUZZ_CHECK(after[written] == std::string(value));
  after.erase(written);
  Values expected = before;
  expected.erase(written);
  FUZZ_CHECK(after == expected);
}
