#pragma once
// The help window: program name, version and the German help on the window and the
// command-line parameters.
#include <QDialog>

#include "send/RunContext.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TfrmHelp : public QDialog {
 public:
  // Shows the run's version; the run must outlive the window.
  explicit TfrmHelp(const TRunContext& run, QWidget* parent = nullptr);

  QLabel* lbTitle;
  QLabel* lbVersion;
  QPlainTextEdit* memoHelp;
  QPushButton* cmdOK;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();

  const TRunContext& run_;
};
