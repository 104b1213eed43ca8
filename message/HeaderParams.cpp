/*
 * Takes a structured header value apart and puts it together again. ParseHeaderParams yields the
 * parameters, ReplaceParam changes one of them, and QuoteParamValue writes each back. The same
 * quoting style has to serve both directions, as it decides where an unquoted value ends and when
 * quotes are needed.
 */
#include "message/HeaderParams.h"

#include "platform/AsciiText.h"

bool IsHeaderSpecial(char c, TVqHeaderQuotingType style) {
  unsigned char u = static_cast<unsigned char>(c);
  // Blanks, control characters and DEL count in every style, so even QuotePlain puts a value with
  // a blank into quotes.
  if (u <= 32 || u == 127) return true;
  std::string_view extra;
  switch (style) {
    case TVqHeaderQuotingType::QuotePlain: return false;
    case TVqHeaderQuotingType::QuoteRFC822: extra = "()<>@,;:\\\"./"; break;
    case TVqHeaderQuotingType::QuoteMIME: extra = "()<>@,;:\\\"/[]?="; break;
    case TVqHeaderQuotingType::QuoteHTTP: extra = "()<>@,;:\\\"/[]?={}"; break;
  }
  return extra.find(c) != std::string_view::npos;
}

namespace {

// Reads a quoted string after its opening quote; returns the position after the closing quote.
size_t ReadQuoted(std::string_view rest, size_t i, std::string& value) {
  while (i < rest.size()) {
    char c = rest[i++];
    if (c == '"') break;
    if (c == '\\') {
      // The backslash is dropped and the next character taken literally, so an escaped quote does
      // not end the value. A backslash at the very end adds nothing.
      if (i < rest.size()) value += rest[i++];
    } else {
      value += c;
    }
  }
  return i;
}

}  // namespace

std::vector<TVqHeaderParam> ParseHeaderParams(std::string_view value, TVqHeaderQuotingType style) {
  std::vector<TVqHeaderParam> params;
  size_t semicolon = value.find(';');
  if (semicolon == std::string_view::npos) return params;
  std::string_view rest = value.substr(semicolon + 1);
  while (!rest.empty()) {
    rest = TrimLeftView(rest);
    if (rest.empty()) break;
    TVqHeaderParam param;
    size_t equals = rest.find('=');
    param.Name = TrimText(rest.substr(0, equals));
    rest = equals == std::string_view::npos ? std::string_view() : rest.substr(equals + 1);
    rest = TrimLeftView(rest);
    if (!rest.empty() && rest.front() == '"') {
      param.Quoted = true;
      size_t after = ReadQuoted(rest, 1, param.Value);
      // Searching from behind the closing quote keeps semicolons inside the quotes in the value;
      // text between that quote and the next semicolon is dropped.
      size_t next = rest.find(';', after);
      rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
    } else {
      size_t end = 0;
      while (end < rest.size() && !IsHeaderSpecial(rest[end], style)) ++end;
      param.Value = std::string(rest.substr(0, end));
      if (end < rest.size() && rest[end] == ';') ++end;
      rest = rest.substr(end);
    }
    // An empty value counts only when it was quoted: a="" is kept, a= is not.
    if (!param.Name.empty() && (param.Quoted || !param.Value.empty())) params.push_back(std::move(param));
  }
  return params;
}

std::string HeaderParamValue(std::string_view value, std::string_view parameter, TVqHeaderQuotingType style) {
  for (TVqHeaderParam& param : ParseHeaderParams(value, style)) {
    if (SameTextAscii(param.Name, parameter)) return std::move(param.Value);
  }
  return {};
}

// Without a semicolon find gives npos, and substr then takes the whole text.
std::string MainValue(std::string_view value) { return TrimText(value.substr(0, value.find(';'))); }

bool IsMediaType(std::string_view value, std::string_view type) {
  std::string main = MainValue(value);
  if (type.find('/') == std::string_view::npos) {
    // The size test comes first so that main[type.size()] exists. For "text" the slash must stand
    // at index 4: "text/html" matches, "textual/x" does not.
    return main.size() > type.size() && StartsWithTextAscii(main, type) && main[type.size()] == '/';
  }
  return SameTextAscii(main, type);
}

std::string ReplaceParam(std::string_view value, std::string_view parameter, std::string_view newValue,
                         TVqHeaderQuotingType style) {
  std::vector<TVqHeaderParam> params = ParseHeaderParams(value, style);
  auto found = params.begin();
  while (found != params.end() && !SameTextAscii(found->Name, parameter)) ++found;
  std::string_view trimmed = TrimView(newValue);
  if (trimmed.empty()) {
    // Removing a parameter that is not there returns the value untouched instead of rebuilding it.
    if (found == params.end()) return std::string(value);
    params.erase(found);
  } else if (found != params.end()) {
    // Quoted stays as parsed, so a value that stood in quotes is written in quotes again.
    found->Value = std::string(trimmed);
  } else {
    params.push_back({std::string(parameter), std::string(trimmed), false});
  }

  std::string result = MainValue(value);
  // Parameters cannot stand without a main value, so they are all dropped here.
  if (result.empty()) return result;
  for (const TVqHeaderParam& param : params) {
    result += "; ";
    result += param.Name;
    result += '=';
    result += QuoteParamValue(param.Value, param.Quoted, style);
  }
  return result;
}

std::string QuoteParamValue(std::string_view text, bool quoted, TVqHeaderQuotingType style) {
  if (text.empty()) return {};
  // In the other two styles a CR gets no backslash, but as a control character it still forces the
  // quotes.
  bool escapesReturn = style == TVqHeaderQuotingType::QuoteRFC822 || style == TVqHeaderQuotingType::QuoteMIME;
  bool mustQuote = quoted;
  std::string result;
  result.reserve(text.size() + 2);
  for (char c : text) {
    if (c == '"' || c == '\\' || (c == '\r' && escapesReturn)) {
      result += '\\';
      mustQuote = true;
    } else if (IsHeaderSpecial(c, style)) {
      mustQuote = true;
    }
    result += c;
  }
  // For example, a b becomes "a b", and a"b becomes "a\"b"; plain abc stays bare unless quoted was
  // set.
  return mustQuote ? '"' + result + '"' : result;
}
