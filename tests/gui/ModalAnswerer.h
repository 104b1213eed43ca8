#pragma once
// Answers the modal boxes and file dialogs that the windows open, the way a user would:
// it watches for the active modal window, records each message box and presses the
// button queued for it.
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <string>
#include <vector>

struct TSeenBox {
  std::string caption;
  std::string text;
  bool operator==(const TSeenBox&) const = default;
};

class TModalAnswerer {
 public:
  TModalAnswerer();

  // The next message boxes get these buttons in turn; a box without a queued answer gets
  // OK, or No.
  void Answer(std::initializer_list<QMessageBox::StandardButton> buttons);
  // The next file dialog accepts these files; an empty list cancels it.
  void ChooseFiles(std::vector<std::string> files);

  std::vector<TSeenBox> seen;

 private:
  void Poll();
  void AnswerBox(QMessageBox* box);
  void AnswerFileDialog(QWidget* dialog);

  QTimer timer_;
  QPointer<QWidget> handled_;
  std::deque<QMessageBox::StandardButton> answers_;
  std::deque<std::vector<std::string>> files_;
};
