/*
 * Hands messages and questions to the user interface object that UserInterface() returns, and cuts
 * a text into items at a separator character, with a toggle character shielding stretches of it.
 */
#include "run/Utilities.h"

#include "platform/UserInterface.h"

void ShowMessageBox(const std::string& text, const std::string& caption) {
  UserInterface().ShowMessageBox(text, caption);
}

int AskQuestion(const std::string& text, const std::string& caption, int style) {
  return UserInterface().AskQuestion(text, caption, style);
}

int32_t SplitText(const std::string& text, char separator, char toggle, std::vector<std::string>& list) {
  list.clear();
  std::string current;
  bool shielded = false;
  int32_t count = 0;
  for (char c : text) {
    UserInterface().ProcessMessages();
    if (c == separator && !shielded) {
      list.push_back(current);
      current.clear();
      ++count;
    } else {
      // The toggle is stored before it flips the state, so with comma and quote the text a,"b,c"
      // gives the two items a and "b,c".
      current += c;
      if (c == toggle) shielded = !shielded;
    }
  }
  list.push_back(current);
  return count + 1;
}
