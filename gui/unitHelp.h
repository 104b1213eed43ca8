#pragma once
// The help window: program name, version and the German help on the window and the
// command-line parameters.
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TfrmHelp : public QDialog {
 public:
  explicit TfrmHelp(QWidget* parent = nullptr);

  QLabel* lbTitle;
  QLabel* lbVersion;
  QPlainTextEdit* memoHelp;
  QPushButton* cmdOK;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();
};
