/*
 * Turns the raw lines of a server reply into a code and text lines, and these into a log summary
 * or an exception. SetFromLines takes the code from the first line and cuts the first four
 * characters from each line to get its text. IsEndMarker tells a caller where a reply stops:
 * "250-SIZE" goes on, "250 OK" ends it.
 */
#include "smtp/connection/VqReply.h"

#include <charconv>

#include "platform/AsciiText.h"

namespace {

// The trimmed text as a number; 0 when it is not one.
int NumberOf(std::string_view text) {
  std::string_view digits = TrimView(text);
  int number = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // The parse stops at the first character that is no digit, so its end must be checked too: "25x"
  // gives 0, not 25.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return 0;
  return number;
}

}  // namespace

void TVqReply::SetCode(const std::string& code) {
  if (code == code_) return;
  if (!IsValidCode(code)) throw EVqException("Reply Code is not valid: " + code);
  code_ = code;
}

int TVqReply::CodeNumber() const { return NumberOf(code_); }

std::string TVqReply::Summary() const {
  if (Text.empty()) return code_;
  return code_ + " " + Text.front();
}

std::string TVqReply::TextWithLineBreaks() const {
  std::string message;
  for (const std::string& line : Text) message += line + "\r\n";
  return message;
}

bool TVqReplyRFC::IsValidCode(const std::string& code) const {
  if (TrimView(code).empty()) return true;
  int number = NumberOf(code);
  return number >= 100 && number <= 999;
}

bool TVqReplyRFC::IsEndMarker(std::string_view line) const { return line.size() < 4 || line[3] == ' '; }

std::string TVqReplyRFC::CodeOfLine(std::string_view line) {
  // Trimming comes first: "250 " loses its blank here and "250-" its dash below, so both give
  // "250".
  std::string code(TrimView(line.substr(0, 4)));
  if (code.size() == 4 && code[3] == '-') code.pop_back();
  return code;
}

std::string_view TVqReplyRFC::TextOfLine(std::string_view line) {
  return line.size() > 4 ? line.substr(4) : std::string_view();
}

void TVqReplyRFC::SetFromLines(const std::vector<std::string>& lines) {
  Clear();
  if (lines.empty()) return;
  SetCode(CodeOfLine(lines.front()));
  for (const std::string& line : lines) Text.emplace_back(TextOfLine(line));
}

void TVqReplyRFC::RaiseAsError() const { throw EVqReplyRFCError(TextWithLineBreaks(), CodeNumber()); }
