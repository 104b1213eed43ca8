/*
 * Stands in for the user interface by writing down what the program asks of it. Each override
 * first appends its own name to calls, and those with arguments then store them in public fields
 * for the test to inspect. Nothing is shown and nothing waits: AskQuestion and RunMessageLoop
 * return at once with values the test has set beforehand.
 */
#include "tests/support/RecordingFrontEnd.h"

#include <algorithm>

void TRecordingFrontEnd::ShowMessageBox(const std::string& text, const std::string& caption) {
  calls.push_back("ShowMessageBox");
  boxes.push_back({text, caption, 0, false});
}

int TRecordingFrontEnd::AskQuestion(const std::string& text, const std::string& caption, int style) {
  calls.push_back("AskQuestion");
  boxes.push_back({text, caption, style, true});
  // Read at the time of the call, so a test can change the answer between two questions.
  return answer;
}

void TRecordingFrontEnd::ProcessMessages() { calls.push_back("ProcessMessages"); }
void TRecordingFrontEnd::BeginSendRun() { calls.push_back("BeginSendRun"); }
void TRecordingFrontEnd::EndSendRun() { calls.push_back("EndSendRun"); }

void TRecordingFrontEnd::ShowProgress(const std::string& text, int position) {
  calls.push_back("ShowProgress");
  // Texts and positions grow together: the same index in both lists belongs to the same call.
  progressTexts.push_back(text);
  progressPositions.push_back(position);
}

void TRecordingFrontEnd::SetProgressMaximum(int64_t maximum) {
  calls.push_back("SetProgressMaximum");
  progressMaximum = maximum;
}

void TRecordingFrontEnd::HideProgressBar() {
  calls.push_back("HideProgressBar");
  // Stays true from here on; a later ShowProgress does not reset it.
  progressBarHidden = true;
}

void TRecordingFrontEnd::SetCancelAction(std::function<void()> action) {
  calls.push_back("SetCancelAction");
  // Only kept, not run: the test calls cancelAction itself to play the user's cancel. A later call
  // replaces the action.
  cancelAction = std::move(action);
}

void TRecordingFrontEnd::CreateWindows() { calls.push_back("CreateWindows"); }
void TRecordingFrontEnd::AccountsLoaded() { calls.push_back("AccountsLoaded"); }

void TRecordingFrontEnd::SetTitles(const std::string& application, const std::string& mainWindow) {
  calls.push_back("SetTitles");
  applicationTitle = application;
  mainWindowTitle = mainWindow;
}

void TRecordingFrontEnd::RequestChanged() { calls.push_back("RequestChanged"); }

int TRecordingFrontEnd::RunMessageLoop() {
  calls.push_back("RunMessageLoop");
  return messageLoopResult;
}

int TRecordingFrontEnd::CountOf(const std::string& call) const {
  return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}
