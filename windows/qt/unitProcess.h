#pragma once
// The Qt view of the progress window (windows/logic/ProgressWindow): builds the status line
// and the bar and forwards the window's close to the logic.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "windows/logic/ProgressWindow.h"
#include "windows/qt/QtView.h"

class QGroupBox;
class QLabel;
class QProgressBar;

class TfrmProcess : public QWidget, public TQtView<TProgressControl, TProgressWindowView> {
 public:
  explicit TfrmProcess(QWidget* parent = nullptr);

  TProgressWindow& Logic() { return logic_; }
  void ProcessMessages() override;

  QGroupBox* grpStatus;
  QLabel* lbStatus;
  QProgressBar* ProgressBar1;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  TProgressWindow logic_;
};
