/*
 * Leads from a charset name to a converter name in two steps, with the code page number as the
 * link between two constant tables. CodePageOfCharset takes a name or alias to its number, and
 * IconvNameOfCodePage takes the number to one iconv name, so "latin1" gives 28591 and then
 * "ISO-8859-1". An unknown name gives 0, which has no converter row, so the miss carries through
 * as an empty name.
 */
#include "coders/CharsetTable.h"

#include "platform/AsciiText.h"

namespace {

// clang-format off
constexpr TCharsetRow kRows[] = {
    {"US-ASCII", 20127},        {"ANSI_X3.4-1968", 20127}, {"iso-ir-6", 20127},
    {"ANSI_X3.4-1986", 20127},  {"ISO_646.irv:1991", 20127}, {"ASCII", 20127},
    {"ISO646-US", 20127},       {"us", 20127},             {"IBM367", 20127},
    {"cp367", 20127},           {"csASCII", 20127},
    {"ISO-8859-1", 28591},      {"ISO_8859-1:1987", 28591}, {"iso-ir-100", 28591},
    {"ISO_8859-1", 28591},      {"latin1", 28591},         {"l1", 28591},
    {"IBM819", 28591},          {"CP819", 28591},          {"csISOLatin1", 28591},
    {"ISO-8859-2", 28592},      {"ISO_8859-2", 28592},     {"latin2", 28592},
    {"csISOLatin2", 28592},     {"ISO-8859-3", 28593},     {"ISO-8859-4", 28594},
    {"ISO-8859-5", 28595},      {"ISO_8859-5", 28595},     {"cyrillic", 28595},
    {"csISOLatinCyrillic", 28595}, {"ISO-8859-6", 28596},  {"ISO-8859-7", 28597},
    {"ISO-8859-8", 28598},      {"ISO-8859-9", 28599},     {"latin5", 28599},
    {"ISO-8859-13", 28603},     {"ISO-8859-15", 28605},    {"Latin-9", 28605},
    {"ISO-2022-JP", 50220},     {"csISO2022JP", 50220},
    {"Shift_JIS", 932},         {"MS_Kanji", 932},         {"csShiftJIS", 932},
    {"Windows-31J", 932},       {"EUC-JP", 51932},         {"csEUCPkdFmtJapanese", 51932},
    {"EUC-KR", 51949},          {"csEUCKR", 51949},        {"ISO-2022-KR", 50225},
    {"csISO2022KR", 50225},     {"GB2312", 936},           {"csGB2312", 936},
    {"GBK", 936},               {"CP936", 936},            {"MS936", 936},
    {"GB18030", 54936},         {"Big5", 950},             {"csBig5", 950},
    {"KOI8-R", 20866},          {"csKOI8R", 20866},        {"KOI8-U", 21866},
    {"windows-1250", 1250},     {"windows-1251", 1251},    {"windows-1252", 1252},
    {"windows-1253", 1253},     {"windows-1254", 1254},    {"windows-1255", 1255},
    {"windows-1256", 1256},     {"windows-1257", 1257},    {"windows-1258", 1258},
    {"IBM437", 437},            {"cp437", 437},            {"IBM850", 850},
    {"cp850", 850},             {"IBM866", 866},           {"cp866", 866},
    {"UTF-8", 65001},           {"UTF-7", 65000},          {"UTF-16LE", 1200},
    {"UTF-16BE", 1201},         {"UTF-16", 1200},
};
// clang-format on

struct TConverterName {
  // Each number stands here once, and every number used in kRows has a row. A code page added to
  // kRows alone would be found by name but yield no converter.
  int codePage;
  // Can differ from the charset name asked for: "Shift_JIS" leads through 932 to "CP932", and
  // "UTF-16" shares 1200 with "UTF-16LE" and so gets its converter.
  std::string_view iconvName;
};

// clang-format off
constexpr TConverterName kConverters[] = {
    {20127, "US-ASCII"},    {28591, "ISO-8859-1"},  {28592, "ISO-8859-2"},  {28593, "ISO-8859-3"},
    {28594, "ISO-8859-4"},  {28595, "ISO-8859-5"},  {28596, "ISO-8859-6"},  {28597, "ISO-8859-7"},
    {28598, "ISO-8859-8"},  {28599, "ISO-8859-9"},  {28603, "ISO-8859-13"}, {28605, "ISO-8859-15"},
    {50220, "ISO-2022-JP"}, {932, "CP932"},         {51932, "EUC-JP"},      {51949, "EUC-KR"},
    {50225, "ISO-2022-KR"}, {936, "CP936"},         {54936, "GB18030"},     {950, "BIG5"},
    {20866, "KOI8-R"},      {21866, "KOI8-U"},      {1250, "CP1250"},       {1251, "CP1251"},
    {1252, "CP1252"},       {1253, "CP1253"},       {1254, "CP1254"},       {1255, "CP1255"},
    {1256, "CP1256"},       {1257, "CP1257"},       {1258, "CP1258"},       {437, "CP437"},
    {850, "CP850"},         {866, "CP866"},         {65001, "UTF-8"},       {65000, "UTF-7"},
    {1200, "UTF-16LE"},     {1201, "UTF-16BE"},
};
// clang-format on

}  // namespace

// The span points at static data and stays valid for the whole run. It includes the aliases, so
// the same code page turns up in several rows.
std::span<const TCharsetRow> CharsetTable() { return kRows; }

// Scans the rows from the front, so "koi8-r" gives 20866. No name stands in the table twice, even
// ignoring case, so the order of the rows does not affect the result today.
int CodePageOfCharset(std::string_view name) {
  for (const auto& row : kRows) {
    if (SameTextAscii(row.name, name)) {
      return row.codePage;
    }
  }
  return 0;
}

// A name that is found views a string literal, so it outlives the call and its data ends in a zero
// byte.
std::string_view IconvNameOfCodePage(int codePage) {
  for (const auto& converter : kConverters) {
    if (converter.codePage == codePage) return converter.iconvName;
  }
  // This empty view has a null data pointer, so test for empty before passing data() on as a C
  // string.
  return {};
}
