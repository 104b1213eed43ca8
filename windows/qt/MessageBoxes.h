#pragma once
// The message boxes of the windows. A CR in a text breaks the line; texts are shown as plain
// text, never as markup, because server replies end up in them.
#include <string>

class QWidget;

// One OK button, no icon, above all other windows, raised and activated.
void QtShowMessageBox(const std::string& text, const std::string& caption);
// Yes and No; returns kAnswerYes or kAnswerNo (Escape answers No).
int QtAskQuestion(const std::string& text, const std::string& caption, int style);
// The toolkit's simple message: the application's title as caption, one OK button,
// modal to the window that shows it.
void ShowPlainMessage(QWidget* parent, const std::string& text);
