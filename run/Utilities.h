#pragma once
// The shared routines of the application core.
#include <cstdint>
#include <string>
#include <vector>

// Every user-facing message goes through these two, to the user interface in use.
void ShowMessageBox(const std::string& text, const std::string& caption);
// Returns kAnswerYes or kAnswerNo; style is kStyleYesNo for a yes/no question.
int AskQuestion(const std::string& text, const std::string& caption, int style);

// Splits the text at every separator that does not stand between two toggle characters;
// toggles stay in the items. The list always gets at least one item; returns their number.
// Pending window messages are processed once per character.
int32_t SplitText(const std::string& text, char separator, char toggle, std::vector<std::string>& list);
