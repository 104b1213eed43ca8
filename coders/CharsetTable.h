#pragma once
// Charset names (IANA names and aliases) mapped to Windows code page numbers, and the
// converter name that stands for each code page here.
#include <span>
#include <string_view>

struct TCharsetRow {
  std::string_view name;
  int codePage;  // 0: no code page
};

std::span<const TCharsetRow> CharsetTable();

// Looked up without regard to case, first match wins; a name not in the table gives 0.
int CodePageOfCharset(std::string_view name);
// The iconv name converting the code page; empty for 0 and for numbers we have no converter for.
std::string_view IconvNameOfCodePage(int codePage);
