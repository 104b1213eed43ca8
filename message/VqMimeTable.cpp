/*
 * Builds a list of content types by extension and answers lookups from it. The constructor
 * collects the built-in lines, lets the system's pairs overwrite or extend them, and only then
 * loads the result into two parallel vectors and a hash index. Loading keeps the first line of an
 * extension, which is the one the overlay changes, so the system's type wins. ContentTypeOfFile
 * builds a new table for each name that has a dot.
 */
#include "message/VqMimeTable.h"

#include <utility>

#include "message/BuiltInMimeTypes.h"
#include "platform/AsciiText.h"
#include "platform/SystemContentTypes.h"

namespace {

std::string NormalExtension(std::string_view extension) {
  std::string result = LowerCaseAscii(TrimView(extension));
  // "TXT" and " .txt" both become ".txt"; an empty extension stays empty, so that Load drops it.
  if (!result.empty() && result.front() != '.') result.insert(result.begin(), '.');
  return result;
}

// The table's lines before loading, with the first line of each extension indexed.
class TMimeLines {
 public:
  void Add(std::string extension, std::string contentType) {
    // The index is the line's position before it is appended, and the extension is copied here
    // before the next line moves it away.
    first_.try_emplace(extension, lines_.size());
    lines_.emplace_back(std::move(extension), std::move(contentType));
  }
  // The first line of the extension gets the type, or a line is appended.
  void Override(std::string extension, std::string contentType) {
    auto found = first_.find(extension);
    if (found == first_.end()) {
      Add(std::move(extension), std::move(contentType));
    } else {
      lines_[found->second].second = std::move(contentType);
    }
  }
  const std::vector<std::pair<std::string, std::string>>& Lines() const { return lines_; }

 private:
  std::vector<std::pair<std::string, std::string>> lines_;
  std::unordered_map<std::string, size_t> first_;
};

// The system's pairs replace the type of their extension; where it names one twice, the later wins.
void OverlaySystemTypes(TMimeLines& lines, const std::string& source) {
  for (const auto& [extension, type] : ReadSystemContentTypes(source)) {
    lines.Override(NormalExtension(extension), LowerCaseAscii(type));
  }
}

std::string& DatabasePath() {
  static std::string path = SystemContentTypeSource();
  return path;
}

}  // namespace

TVqMimeTable::TVqMimeTable(const std::string& databasePath) {
  TMimeLines lines;
  for (std::string_view line : BuiltInMimeLines()) {
    size_t equals = line.find('=');
    lines.Add(NormalExtension(line.substr(0, equals)), LowerCaseAscii(line.substr(equals + 1)));
  }
  OverlaySystemTypes(lines, databasePath);
  for (const auto& [extension, contentType] : lines.Lines()) Load(extension, contentType);
}

void TVqMimeTable::Load(std::string_view extension, std::string_view contentType) {
  if (extension.empty() || contentType.empty()) return;
  // A repeated extension stops here before either vector grows, which keeps both at the same
  // length and one index valid for both.
  if (!index_.try_emplace(std::string(extension), extensions_.size()).second) return;
  extensions_.emplace_back(extension);
  contentTypes_.emplace_back(contentType);
}

std::string TVqMimeTable::ContentTypeOf(std::string_view extension) const {
  auto found = index_.find(LowerCaseAscii(extension));
  return found == index_.end() ? std::string() : contentTypes_[found->second];
}

const std::string& MimeDatabasePath() { return DatabasePath(); }
void SetMimeDatabasePath(std::string path) { DatabasePath() = std::move(path); }

std::string ContentTypeOfFile(std::string_view fileName) {
  size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos) return std::string(kDefaultContentType);
  // "a.tar.gz" is looked up as ".gz". The path is fetched at each call, so a changed one counts
  // from the next call on.
  std::string type = TVqMimeTable(MimeDatabasePath()).ContentTypeOf(fileName.substr(dot));
  return type.empty() ? std::string(kDefaultContentType) : type;
}
