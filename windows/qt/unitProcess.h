#pragma once
// The progress window of a send run: one status line and a progress bar. Closing it while
// a mail is in transfer runs the cancel action the send run has set.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

class QGroupBox;
class QLabel;
class QProgressBar;

class TfrmProcess : public QWidget {
 public:
  explicit TfrmProcess(QWidget* parent = nullptr);

  // Bar position when above 0 (a position beyond the maximum shows a full bar), then the
  // status text; then pending window messages are processed.
  void ShowProgress(const std::string& text, int position);
  // Sets the maximum and puts the bar back to 0.
  void SetProgressMaximum(int64_t maximum);
  // Hides the bar for the rest of the process.
  void HideProgressBar();
  void SetCancelAction(std::function<void()> action);

  QGroupBox* grpStatus;
  QLabel* lbStatus;
  QProgressBar* ProgressBar1;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  std::function<void()> cancelAction_;
};
