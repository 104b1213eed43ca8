/*
 * Builds the message boxes on QMessageBox. Each function runs its text through Prepare, adds its
 * buttons and blocks in exec until the user answers. The notice and the question go through
 * ExecOnTop; the plain message stays with its parent window.
 */
#include "windows/qt/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/PrintableText.h"
#include "platform/UserInterface.h"
#include "windows/qt/QtText.h"

namespace {

// CRLF is replaced before the single CR, so "a\r\nb" gives one line break and not two.
QString BoxText(const std::string& text) {
  QString result = ToQ(EscapeControls(text, TLineBreaks::Keep));
  result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return result;
}

void Prepare(QMessageBox& box, const std::string& text, const QString& caption) {
  box.setIcon(QMessageBox::NoIcon);
  box.setTextFormat(Qt::PlainText);
  box.setText(BoxText(text));
  box.setWindowTitle(caption);
}

// The box stays above every window and takes the focus, so a batch run's message is seen.
int ExecOnTop(QMessageBox& box) {
  // Set before show, because Qt hides a visible widget when its window flags change.
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.setWindowModality(Qt::ApplicationModal);
  // Shown here already, since exec blocks and would leave no chance to raise and activate the box.
  box.show();
  box.raise();
  box.activateWindow();
  return box.exec();
}

}  // namespace

void QtShowMessageBox(const std::string& text, const std::string& caption) {
  QMessageBox box;
  Prepare(box, text, ToQ(caption));
  box.setStandardButtons(QMessageBox::Ok);
  ExecOnTop(box);
}

int QtAskQuestion(const std::string& text, const std::string& caption, int /*style*/) {
  // The program asks only yes/no questions; other styles are not offered.
  QMessageBox box;
  Prepare(box, text, ToQ(caption));
  box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  box.setDefaultButton(QMessageBox::Yes);
  box.setEscapeButton(QMessageBox::No);
  return ExecOnTop(box) == QMessageBox::Yes ? kAnswerYes : kAnswerNo;
}

void ShowPlainMessage(QWidget* parent, const std::string& text) {
  QMessageBox box(parent);
  Prepare(box, text, QApplication::applicationDisplayName());
  box.setStandardButtons(QMessageBox::Ok);
  // Without a modality of its own, exec would make the box block the whole application.
  box.setWindowModality(Qt::WindowModal);
  box.exec();
}
