#pragma once
// Cuts one fuzz input into the several texts a target needs: fields separated by a NUL byte,
// missing fields empty.
#include <string_view>
#include <vector>

inline std::vector<std::string_view> FuzzFields(std::string_view input, size_t count) {
  std::vector<std::string_view> fields;
  while (fields.size() + 1 < count) {
    size_t end = input.find('\0');
    if (end == std::string_view::npos) break;
    fields.push_back(input.substr(0, end));
    input.remove_prefix(end + 1);
  }
  fields.push_back(input);
  fields.resize(count);
  return fields;
}
