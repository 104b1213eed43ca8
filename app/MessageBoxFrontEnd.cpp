/*
 * Routes messages and questions to the system's message box and reads the run flags at each call,
 * so a later change to silent takes effect.
 */
#include "app/MessageBoxFrontEnd.h"

#include "platform/MessageBox.h"

void TMessageBoxFrontEnd::ShowMessageBox(const std::string& text, const std::string& caption) {
  if (!Flags().silent) ShowSystemMessageBox(text, caption);
}

int TMessageBoxFrontEnd::AskQuestion(const std::string& text, const std::string& caption, int style) {
  return Flags().silent ? kAnswerNo : ShowSystemMessageBox(text, caption, style);
}
