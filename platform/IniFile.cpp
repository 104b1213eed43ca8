/*
 * Holds an INI text as a list of parsed lines, each with its original text beside its kind, name
 * and value, so that Text() gives back comments, blank lines and spacing as they were read. An
 * index maps the upper-case name of a section to the line of its first header; reads and writes
 * find the section through it and then walk to the next header. Whatever inserts or erases lines
 * must bring that index up to date before the next lookup.
 */
#include "platform/IniFile.h"

#include "platform/AsciiText.h"
#include "platform/TextFile.h"
#include "platform/Utf8.h"

namespace {

// The length check keeps a lone quote character from counting as both the opening and the closing
// one.
bool IsQuoted(std::string_view value) { return value.size() >= 2 && value.front() == '"' && value.back() == '"'; }

std::string Unquote(const std::string& value) { return IsQuoted(value) ? value.substr(1, value.size() - 2) : value; }

// The value as it must stand in the file to be read back unchanged.
std::string Protect(std::string_view value) {
  // Reading trims a value and strips one pair of quotes, so a value with outer blanks or quotes of
  // its own gets one more pair: "x" is stored as ""x"".
  if (TrimText(value) != value || IsQuoted(value)) return "\"" + std::string(value) + "\"";
  return std::string(value);
}

bool HasLineBreakOrNul(std::string_view text) {
  // The length is given because the NUL inside the literal would otherwise end the set after two
  // characters.
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}  // namespace

TIniFile::TIniFile(std::string_view text) {
  // One CRLF anywhere decides for the whole text: Text() then ends every line with CRLF.
  if (text.find("\r\n") != std::string_view::npos) lineBreak_ = "\r\n";
  for (std::string& line : SplitLines(text)) lines_.push_back(ParseLine(std::move(line)));
  IndexSections();
}

void TIniFile::IndexSections() {
  firstHeaders_.clear();
  for (size_t i = 0; i < lines_.size(); ++i) {
    // emplace leaves an existing entry alone, so a repeated section name keeps its first header.
    if (lines_[i].kind == Kind::Section) firstHeaders_.emplace(UpperCaseAscii(lines_[i].name), i);
  }
}

TIniFile::Line TIniFile::ParseLine(std::string text) {
  Line line;
  std::string trimmed = TrimText(text);
  if (!trimmed.empty() && trimmed.front() == '[') {
    // The last bracket closes the name, so "[a]b]" names the section a]b. Without a closing
    // bracket the line is neither section nor pair, even if it holds an equals sign.
    size_t close = trimmed.rfind(']');
    if (close != std::string::npos && close > 0) {
      line.kind = Kind::Section;
      line.name = TrimText(std::string_view(trimmed).substr(1, close - 1));
    }
  } else if (!trimmed.empty() && trimmed.front() != ';') {
    size_t equals = trimmed.find('=');
    if (equals != std::string::npos) {
      std::string key = TrimText(std::string_view(trimmed).substr(0, equals));
      if (!key.empty()) {
        line.kind = Kind::Pair;
        line.name = std::move(key);
        line.value = TrimText(std::string_view(trimmed).substr(equals + 1));
      }
    }
  }
  line.text = std::move(text);
  return line;
}

std::string TIniFile::Text() const {
  std::string text;
  for (const Line& line : lines_) text += line.text + lineBreak_;
  return text;
}

size_t TIniFile::FindSection(std::string_view section) const {
  auto found = firstHeaders_.find(UpperCaseAscii(TrimText(section)));
  return found == firstHeaders_.end() ? lines_.size() : found->second;
}

size_t TIniFile::SectionEnd(size_t header) const {
  size_t i = header + 1;
  while (i < lines_.size() && lines_[i].kind != Kind::Section) ++i;
  return i;
}

std::vector<std::string> TIniFile::SectionNames() const {
  std::vector<std::string> names;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == Kind::Section && FindSection(lines_[i].name) == i) names.push_back(lines_[i].name);
  }
  return names;
}

std::vector<std::string> TIniFile::KeyNames(std::string_view section) const {
  std::vector<std::string> keys;
  size_t header = FindSection(section);
  if (header == lines_.size()) return keys;
  for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i) {
    if (lines_[i].kind == Kind::Pair) keys.push_back(lines_[i].name);
  }
  return keys;
}

std::optional<std::string> TIniFile::Read(std::string_view section, std::string_view key) const {
  size_t header = FindSection(section);
  if (header == lines_.size()) return std::nullopt;
  std::string wanted = TrimText(key);
  for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i) {
    if (lines_[i].kind == Kind::Pair && SameTextAscii(lines_[i].name, wanted)) {
      return Unquote(lines_[i].value);
    }
  }
  return std::nullopt;
}

// Accepts only what ParseLine would read back as the same pair: a key with '=' would be cut at it,
// one starting with ';' or '[' would not be read as a key, and a line break would spread the entry
// over two lines.
bool TIniFile::CanStore(std::string_view section, std::string_view key, std::string_view value) {
  for (std::string_view text : {section, key, value}) {
    if (HasLineBreakOrNul(text) || !IsValidUtf8(text)) return false;
  }
  std::string name = TrimText(key);
  return !TrimText(section).empty() && !name.empty() && name.find('=') == std::string::npos && name.front() != ';' &&
         name.front() != '[';
}

void TIniFile::Write(std::string_view section, std::string_view key, std::string_view value) {
  std::string name = TrimText(key);
  size_t header = FindSection(section);
  if (header == lines_.size()) {
    if (!lines_.empty() && !TrimText(lines_.back().text).empty()) lines_.push_back(ParseLine(""));
    lines_.push_back(ParseLine("[" + TrimText(section) + "]"));
    firstHeaders_.emplace(UpperCaseAscii(lines_.back().name), lines_.size() - 1);
    lines_.push_back(ParseLine(name + "=" + Protect(value)));
    return;
  }
  size_t end = SectionEnd(header);
  size_t insertAt = header + 1;
  for (size_t i = header + 1; i < end; ++i) {
    if (lines_[i].kind != Kind::Pair) continue;
    if (SameTextAscii(lines_[i].name, name)) {
      lines_[i] = ParseLine(lines_[i].name + "=" + Protect(value));
      return;
    }
    // A new key goes behind the last pair of the section, ahead of blank lines or comments that
    // follow it.
    insertAt = i + 1;
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), ParseLine(name + "=" + Protect(value)));
  // Only the headers behind the new line move; indexing the file anew for every written key
  // made saving a long account list take seconds.
  for (auto& [upperName, index] : firstHeaders_)
    if (index >= insertAt) ++index;
}

bool TIniFile::EraseSection(std::string_view section) {
  bool erased = false;
  // Sections repeated under the same name go too: once the first is erased, the new index points
  // to the next one, until none is found.
  for (size_t header = FindSection(section); header != lines_.size(); header = FindSection(section)) {
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(SectionEnd(header)));
    IndexSections();
    erased = true;
  }
  return erased;
}
