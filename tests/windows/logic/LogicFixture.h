#pragma once
// A run of its own per test: an INI file in a fresh folder and a recording front end as the
// user interface (the send run's boxes and progress land there).
#include <gtest/gtest.h>

#include <string>

#include "send/RunContext.h"
#include "tests/support/RecordingFrontEnd.h"
#include "windows/logic/ProgressWindow.h"

// Records as TRecordingFrontEnd; hands the send run's progress to a progress window's logic
// as the real front ends do, and lets a test act while the run is under way.
class TLogicFrontEnd : public TRecordingFrontEnd {
 public:
  TProgressWindow* progress = nullptr;  // gets the progress calls when set
  std::function<void()> onProgress;     // after each progress text

  void ShowProgress(const std::string& text, int position) override;
  void SetProgressMaximum(int64_t maximum) override;
  void HideProgressBar() override;
  void SetCancelAction(std::function<void()> action) override;
};

class TLogicTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void WriteIni(const std::string& text);
  std::string ReadIni() const;
  // A file in the test's folder with this content; returns its full path.
  std::string WriteFile(const std::string& name, const std::string& content);
  // One account per name, without login, saved and loaded into the run.
  void UseAccounts(std::initializer_list<const char*> names);

  std::string directory;
  TRunContext run;
  TLogicFrontEnd ui;
};
