#pragma once
// A multi-line text and its lines. A line break at the very end of the text adds no line,
// so a body of one empty line is the text "\n" and an empty text is no line at all.
#include <string>
#include <vector>

std::vector<std::string> MemoLines(const std::string& text);
std::string MemoText(const std::vector<std::string>& lines);
