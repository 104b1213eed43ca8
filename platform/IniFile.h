#pragma once
// The contents of an INI file in memory, with the rules of the Windows profile routines:
// section and key names match without regard to letter case, sections keep their file
// order, a written key replaces its value in place or is appended to its section, a new
// section is appended to the file. Lines that are neither a section header, a key=value
// pair nor a comment are kept as they are and otherwise ignored.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TIniFile {
 public:
  TIniFile() = default;
  explicit TIniFile(std::string_view text);
  // The file's text; line breaks as in the text it was made from (LF for a new file).
  std::string Text() const;

  // Each section once, spelled as in its first header, in file order.
  std::vector<std::string> SectionNames() const;
  std::vector<std::string> KeyNames(std::string_view section) const;
  // The value trimmed, with one pair of surrounding double quotes removed; nothing when
  // the section or key is missing. A repeated section or key: the first one counts.
  std::optional<std::string> Read(std::string_view section, std::string_view key) const;

  // Whether Write can store the names and the value so that Read returns them unchanged:
  // valid UTF-8 without line breaks or NUL, non-empty names, a key without '='.
  static bool CanStore(std::string_view section, std::string_view key, std::string_view value);
  // Requires CanStore. A value with blanks at its ends, or in double quotes, is written
  // inside an extra pair of double quotes so that reading gives it back as it was.
  void Write(std::string_view section, std::string_view key, std::string_view value);
  // Removes every header of the section with its lines; false when there was none.
  bool EraseSection(std::string_view section);

 private:
  enum class Kind { Other, Section, Pair };
  struct Line {
    Kind kind = Kind::Other;
    std::string text;   // the line as it stands in the file
    std::string name;   // section or key name, trimmed
    std::string value;  // trimmed value of a pair
  };
  static Line ParseLine(std::string text);
  // Index of the first header of the section, or lines_.size().
  size_t FindSection(std::string_view section) const;
  // Renews firstHeaders_ after lines were added or removed.
  void IndexSections();
  // One past the last line of the section that starts at header index.
  size_t SectionEnd(size_t header) const;

  std::vector<Line> lines_;
  // The first header of each section by its name in upper case, so that looking up each of
  // many sections does not scan the whole file.
  std::map<std::string, size_t, std::less<>> firstHeaders_;
  std::string lineBreak_ = "\n";
};
