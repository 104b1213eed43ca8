#pragma once
// The content types that the system itself assigns to file name extensions, for the table of
// attachment content types (message/VqMimeTable.h), which owns the rule of how they apply.
#include <string>
#include <utility>
#include <vector>

// (extension, content type) pairs as the system stores them (any case, with or without the
// leading "."), in the order they apply: a later pair for an extension overrides an earlier one.
using TSystemContentTypes = std::vector<std::pair<std::string, std::string>>;

// Where the system keeps them. POSIX: the MIME database file "/etc/mime.types"; Windows: the
// registry root "HKEY_CLASSES_ROOT".
std::string SystemContentTypeSource();

// The pairs from a source; an empty source gives none, and so does one that cannot be read.
// POSIX: the source is a file of lines "type ext ext ..." ("#" starts a comment). Windows: any
// other source is the registry: the "Content Type" value of every key ".ext" of the root, then
// the "Extension" value of every key under "MIME\Database\Content Type" (named by the type).
TSystemContentTypes ReadSystemContentTypes(const std::string& source);
