#pragma once
// Reads string values from the small JSON objects our test servers write, such as
// {"mail_from": "a@b", "rcpt_tos": ["c@d", "e@f"]}. Escapes, \u sequences included,
// come back as UTF-8. Not a general JSON reader: numbers and nested objects are not read.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The string value of the key, or nothing when the key is missing or not a string.
std::optional<std::string> JsonStringValue(std::string_view json, std::string_view key);
// The strings of the key's array, or nothing when the key is missing or not an array of strings.
std::optional<std::vector<std::string>> JsonStringArray(std::string_view json, std::string_view key);
