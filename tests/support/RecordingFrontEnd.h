#pragma once
// A front end for tests: records every call and answers questions with a preset answer.
//
//   TRecordingFrontEnd ui;
//   SetUI(&ui);
//   ... run the code under test ...
//   ASSERT_EQ(ui.boxes.size(), 1u);
//   EXPECT_EQ(ui.boxes[0].caption, "Velquint");
#include <cstdint>
#include <string>
#include <vector>

#include "app/FrontEnd.h"

struct TRecordedBox {
  std::string text;
  std::string caption;
  int style = 0;  // AskQuestion's style; 0 for a message box
  bool question = false;
};

class TRecordingFrontEnd : public TFrontEnd {
 public:
  int answer = kAnswerNo;     // what AskQuestion returns
  int messageLoopResult = 0;  // what RunMessageLoop returns

  std::vector<TRecordedBox> boxes;  // message boxes and questions, in order
  std::vector<std::string> progressTexts;
  std::vector<int> progressPositions;
  std::vector<std::string> calls;  // every call by its name, in order
  std::string applicationTitle;
  std::string mainWindowTitle;
  int64_t progressMaximum = 0;
  bool progressBarHidden = false;
  std::function<void()> cancelAction;

  void ShowMessageBox(const std::string& text, const std::string& caption) override;
  int AskQuestion(const std::string& text, const std::string& caption, int style) override;
  void ProcessMessages() override;
  void BeginSendRun() override;
  void EndSendRun() override;
  void ShowProgress(const std::string& text, int position) override;
  void SetProgressMaximum(int64_t maximum) override;
  void HideProgressBar() override;
  void SetCancelAction(std::function<void()> action) override;

  void CreateWindows() override;
  void AccountsLoaded() override;
  void SetTitles(const std::string& applicationTitle, const std::string& mainWindowTitle) override;
  void RequestChanged() override;
  int RunMessageLoop() override;

  // How often a call of that name was made.
  int CountOf(const std::string& call) const;
};
