#pragma once
// Folding of one header line: broken after the last space, tab or comma within the
// width, never inside a double-quoted section; continuation pieces begin with a space.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

constexpr size_t kHeaderFoldWidth = 78;

// The wrapped line: "\r\n " inserted at each break; breaks already in the line stay.
std::string WrapHeaderLine(std::string_view line, size_t width);
// The physical lines of a header line: wrapped, split at line ends, trimmed on the right.
std::vector<std::string> FoldLine(std::string_view line, size_t width = kHeaderFoldWidth);
