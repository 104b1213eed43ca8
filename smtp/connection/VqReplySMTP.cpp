/*
 * Reads SMTP replies whose text may start with an enhanced status code such as "2.1.5", and keeps
 * that code as three numbers. SetFromLines tests the start of each text line with
 * IsValidReplyString, moves a code found there into EnhancedCode and leaves the rest as text;
 * RaiseAsError then hands both to the exception.
 */
#include "smtp/connection/VqReplySMTP.h"

#include <charconv>

namespace {

bool IsUnsigned(std::string_view text) {
  // An empty part is not a number, which makes "2..5" invalid.
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Also 0 for digits that do not fit 32 bits, which IsUnsigned lets pass: 4294967296 gives 0.
uint32_t UnsignedOrZero(std::string_view text) {
  uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

std::string_view FirstWord(std::string_view text) { return text.substr(0, text.find(' ')); }

bool IsBlank(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) > ' ') return false;
  return true;
}

}  // namespace

bool TVqSMTPEnhancedCode::IsValidReplyString(std::string_view text) {
  if (IsBlank(text)) return true;
  std::string_view word = FirstWord(text);
  size_t first = word.find('.');
  if (first == std::string_view::npos) return false;
  size_t second = word.find('.', first + 1);
  if (second == std::string_view::npos) return false;
  std::string_view statusClass = word.substr(0, first);
  // In "2.1.5" the dots stand at 1 and 3, so the subject starts at 2 and is 3 - 1 - 1 = 1
  // character long.
  std::string_view subject = word.substr(first + 1, second - first - 1);
  std::string_view details = word.substr(second + 1);
  return !statusClass.empty() && (statusClass[0] == '2' || statusClass[0] == '4' || statusClass[0] == '5') &&
         IsUnsigned(subject) && IsUnsigned(details);
}

void TVqSMTPEnhancedCode::SetStatusClass(uint32_t value) {
  if (value != 2 && value != 4 && value != 5) throw EVqSMTPReplyInvalidClass("Invalid Reply Class.");
  statusClass_ = value;
}

void TVqSMTPEnhancedCode::SetAvailable(bool value) {
  // The change from unavailable to available starts at 2.0.0; setting true again keeps the present
  // numbers.
  if (value && !available_) {
    statusClass_ = 2;
    Subject = 0;
    Details = 0;
  }
  available_ = value;
}

std::string TVqSMTPEnhancedCode::ReplyAsStr() const {
  if (!available_) return {};
  return std::to_string(statusClass_).substr(0, 1) + "." + std::to_string(Subject).substr(0, 3) + "." +
         std::to_string(Details).substr(0, 3);
}

void TVqSMTPEnhancedCode::SetReplyAsStr(std::string_view text) {
  if (!IsValidReplyString(text)) throw EVqSMTPReplyInvalidReplyString("Invalid Reply String.");
  std::string_view word = IsBlank(text) ? std::string_view() : FirstWord(text);
  // Blank text is valid and means there is no code: the numbers stay as they were, but ReplyAsStr
  // gives an empty string.
  if (word.empty()) {
    available_ = false;
    return;
  }
  size_t first = word.find('.');
  size_t second = word.find('.', first + 1);
  statusClass_ = UnsignedOrZero(word.substr(0, first));
  Subject = UnsignedOrZero(word.substr(first + 1, second - first - 1));
  Details = UnsignedOrZero(word.substr(second + 1));
  available_ = true;
}

void TVqReplySMTP::SetFromLines(const std::vector<std::string>& lines) {
  Clear();
  if (lines.empty()) return;
  SetCode(CodeOfLine(lines.front()));
  for (const std::string& line : lines) {
    std::string_view text = TextOfLine(line);
    if (TVqSMTPEnhancedCode::IsValidReplyString(text)) {
      size_t blank = text.find(' ');
      // For "250 2.1.5 Ok" this stores 2.1.5 and leaves "Ok". A later line with a code replaces
      // it, and a blank one makes it unavailable.
      EnhancedCode.SetReplyAsStr(text.substr(0, blank));
      text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
    }
    Text.emplace_back(text);
  }
  // A bare code ("250") has no text at all, so a refusal of it has an empty message.
  if (Text.size() == 1 && Text.front().empty()) Text.clear();
}

void TVqReplySMTP::RaiseAsError() const { throw EVqSMTPReplyError(TextWithLineBreaks(), CodeNumber(), EnhancedCode); }
