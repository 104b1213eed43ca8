#pragma once
// The content types known without the system's MIME database: lines "extension=type"
// in a fixed order; where an extension occurs twice the first line wins.
#include <span>
#include <string_view>

std::span<const std::string_view> BuiltInMimeLines();
