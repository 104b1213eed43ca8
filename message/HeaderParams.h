#pragma once
// Structured header values: "main value; name=value; name="quoted value"".
#include <string>
#include <string_view>
#include <vector>

// Which characters force a parameter value into double quotes.
enum class TVqHeaderQuotingType { QuotePlain, QuoteRFC822, QuoteMIME, QuoteHTTP };

bool IsHeaderSpecial(char c, TVqHeaderQuotingType style);

struct TVqHeaderParam {
  std::string Name;
  std::string Value;
  bool Quoted = false;  // the value stood in double quotes when parsed
};

// The parameters after the first semicolon, in order; unusable ones are skipped.
std::vector<TVqHeaderParam> ParseHeaderParams(std::string_view value, TVqHeaderQuotingType style);
// The value of one parameter (name without regard to case), or empty.
std::string HeaderParamValue(std::string_view value, std::string_view parameter, TVqHeaderQuotingType style);

// The text before the first semicolon, trimmed.
std::string MainValue(std::string_view value);
// "text" matches "text/plain"; "text/plain" matches only itself; case does not matter.
bool IsMediaType(std::string_view value, std::string_view type);
// Sets, replaces or (with an empty new value) removes one parameter and rebuilds the value.
std::string ReplaceParam(std::string_view value, std::string_view parameter, std::string_view newValue,
                         TVqHeaderQuotingType style);
inline std::string RemoveParam(std::string_view value, std::string_view parameter, TVqHeaderQuotingType style) {
  return ReplaceParam(value, parameter, "", style);
}
std::string QuoteParamValue(std::string_view text, bool quoted, TVqHeaderQuotingType style);
