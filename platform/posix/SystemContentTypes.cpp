/*
 * Reads the system's MIME table into (extension, type) pairs in file order; a source that is empty
 * or cannot be opened gives no pairs.
 */
#include "platform/SystemContentTypes.h"

#include <fstream>
#include <sstream>

std::string SystemContentTypeSource() { return "/etc/mime.types"; }

TSystemContentTypes ReadSystemContentTypes(const std::string& source) {
  TSystemContentTypes pairs;
  if (source.empty()) return pairs;
  std::ifstream file(source);
  std::string line;
  while (std::getline(file, line)) {
    // "text/html html htm # web" yields (html, text/html) and (htm, text/html); a type without
    // extensions yields nothing.
    if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string type, extension;
    if (!(words >> type)) continue;
    while (words >> extension) pairs.emplace_back(extension, type);
  }
  return pairs;
}
