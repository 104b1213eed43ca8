#pragma once
// Content types by file extension: the built-in table, overlaid by the content types the system
// knows (platform/SystemContentTypes.h: the MIME database file on POSIX, the registry on Windows).
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

constexpr std::string_view kDefaultContentType = "application/octet-stream";

class TVqMimeTable {
 public:
  // An empty database path gives the built-in table alone; one that cannot be read is skipped.
  explicit TVqMimeTable(const std::string& databasePath);

  // Extensions with their leading "." in lower case, and their content types, in parallel.
  const std::vector<std::string>& Extensions() const { return extensions_; }
  const std::vector<std::string>& ContentTypes() const { return contentTypes_; }
  // The content type of an extension (any case, with its "."), or empty.
  std::string ContentTypeOf(std::string_view extension) const;

 private:
  void Load(std::string_view extension, std::string_view contentType);

  std::vector<std::string> extensions_;
  std::vector<std::string> contentTypes_;
  std::unordered_map<std::string, size_t> index_;
};

// The system's source that ContentTypeOfFile overlays; SystemContentTypeSource() unless changed.
const std::string& MimeDatabasePath();
void SetMimeDatabasePath(std::string path);

// The content type for a file name by its last extension; "application/octet-stream"
// when the extension is missing or unknown.
std::string ContentTypeOfFile(std::string_view fileName);
