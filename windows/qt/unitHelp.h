#pragma once
// The Qt view of the help window (windows/logic/HelpWindow).
#include <QDialog>

#include "send/RunContext.h"
#include "windows/logic/HelpWindow.h"
#include "windows/qt/QtView.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TfrmHelp : public QDialog, public TQtView<THelpControl, THelpWindowView> {
 public:
  // Shows the run's version; the run must outlive the window.
  explicit TfrmHelp(const TRunContext& run, QWidget* parent = nullptr);

  void Close() override { accept(); }

  QLabel* lbTitle;
  QLabel* lbVersion;
  QPlainTextEdit* memoHelp;
  QPushButton* cmdOK;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  THelpWindow logic_;
};
