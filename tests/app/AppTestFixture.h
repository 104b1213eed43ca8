#pragma once
// A clean run state for in-process tests of the application core: fresh request and flags,
// the recording front end as the user interface, the program directory and the working
// directory in a scratch directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "send/RunContext.h"
#include "tests/support/RecordingFrontEnd.h"
#include "tests/support/RunVelquint.h"

class AppTest : public testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) oldConfigHome_ = old;
    ::setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
    oldWorkingDirectory_ = std::filesystem::current_path().string();
    ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
    run.store.iniPath = dir.File("velquint/Velquint.ini");
    SetUI(&ui);
  }
  void TearDown() override {
    SetUI(nullptr);
    if (::chdir(oldWorkingDirectory_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << oldWorkingDirectory_;
    oldConfigHome_.empty() ? ::unsetenv("XDG_CONFIG_HOME") : ::setenv("XDG_CONFIG_HOME", oldConfigHome_.c_str(), 1);
  }

  // The texts of the message boxes shown so far.
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const TRecordedBox& box : ui.boxes) texts.push_back(box.text);
    return texts;
  }

  TScratchDir dir;
  TRunContext run;  // fresh request and flags, no accounts
  TRecordingFrontEnd ui;

 private:
  std::string oldConfigHome_;
  std::string oldWorkingDirectory_;
};
