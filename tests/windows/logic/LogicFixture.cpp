/*
 * Gives each test its own folder and INI file, installs the recording front end as the user
 * interface and takes both away afterwards. Progress calls are recorded first and then passed to a
 * progress window if one is set.
 */
#include "tests/windows/logic/LogicFixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "accounts/AccountStore.h"
#include "platform/UserInterface.h"

void TLogicFrontEnd::ShowProgress(const std::string& text, int position) {
  TRecordingFrontEnd::ShowProgress(text, position);
  if (progress) progress->ShowProgress(text, position);
  // Comes last, so the hook already sees the new text in the progress window.
  if (onProgress) onProgress();
}

void TLogicFrontEnd::SetProgressMaximum(int64_t maximum) {
  TRecordingFrontEnd::SetProgressMaximum(maximum);
  if (progress) progress->SetProgressMaximum(maximum);
}

void TLogicFrontEnd::HideProgressBar() {
  TRecordingFrontEnd::HideProgressBar();
  if (progress) progress->HideProgressBar();
}

void TLogicFrontEnd::SetCancelAction(std::function<void()> action) {
  // Passed on as a copy; the move has to wait for the line below, since both receivers need the
  // action.
  TRecordingFrontEnd::SetCancelAction(action);
  if (progress) progress->SetCancelAction(std::move(action));
}

void TLogicTest::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  directory = std::filesystem::temp_directory_path() /
              ("vq-logic-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
  // Process ids are reused, so a folder of the same name may be left over with old files.
  std::filesystem::remove_all(directory);
  std::filesystem::create_directories(directory);
  run.store.iniPath = directory + "/Velquint.ini";
  run.versionText = "Version 1.4.9.0";
  SetUI(&ui);
}

void TLogicTest::TearDown() {
  // The front end is a member of the fixture and dies with it, so it must not stay installed.
  SetUI(nullptr);
  std::filesystem::remove_all(directory);
}

void TLogicTest::WriteIni(const std::string& text) { WriteFile("Velquint.ini", text); }

std::string TLogicTest::ReadIni() const {
  std::ifstream in(run.store.iniPath, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string TLogicTest::WriteFile(const std::string& name, const std::string& content) {
  const std::string path = directory + "/" + name;
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

void TLogicTest::UseAccounts(std::initializer_list<const char*> names) {
  std::string text;
  for (const char* name : names) {
    text += std::string("[ACCOUNT-") + name + "]\nSMTPServer=smtp." + name +
            ".example\nSMTPPort=25\nSMTPAuthentification=satNone\nSenderRealname=Real " + name +
            "\nSenderEmail=" + name + "@example.org\n";
  }
  WriteIni(text);
  LoadAccounts(run.store);
}
