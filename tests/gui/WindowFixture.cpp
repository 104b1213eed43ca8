/*
 * Gives each window test a directory, an INI file and a set of windows of its own, and removes
 * them afterwards. SetUp registers the front end as the user interface before it creates the
 * windows, and links account loading to them last. Tests then change the INI file through the
 * helpers or the store and load it to bring the windows up to date.
 */
#include "tests/gui/WindowFixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "accounts/Account.h"
#include "accounts/AccountStore.h"
#include "platform/ProgramPaths.h"
#include "run/RunState.h"

void TWindowTest::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  directory = std::filesystem::temp_directory_path() /
              ("vq-gui-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
  // Process ids are reused, so a directory left by an earlier run may have the same name.
  std::filesystem::remove_all(directory);
  std::filesystem::create_directories(directory);
  run.store.iniPath = directory + "/Velquint.ini";
  run.versionText = "Version 1.4.9.0";
  frontEnd = std::make_unique<TQtFrontEnd>(run);
  SetUI(frontEnd.get());
  frontEnd->CreateWindows();
  // As start-up links them: every load of the accounts refills the windows' lists.
  run.store.loaded = ([this] {
    // An index into the old table could point at another account, or none, after a load.
    run.request.accountIndex = -1;
    frontEnd->AccountsLoaded();
  });
  frontEnd->SetTitles("Velquint", "Velquint - " + run.versionText);
}

void TWindowTest::TearDown() {
  // Cleared first because the callback uses the front end destroyed next.
  run.store.loaded = nullptr;
  frontEnd.reset();
  SetUI(nullptr);
  std::filesystem::remove_all(directory);
}

void TWindowTest::WriteIni(const std::string& text) { WriteFile("Velquint.ini", text); }

std::string TWindowTest::ReadIni() const {
  std::ifstream in(run.store.iniPath, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string TWindowTest::WriteFile(const std::string& name, const std::string& content) {
  const std::string path = directory + "/" + name;
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

std::string AccountsIni(std::initializer_list<const char*> names) {
  std::string text;
  for (const char* name : names) {
    // The name "A" gives the section [ACCOUNT-A] with the server smtp.A.example.
    text += std::string("[ACCOUNT-") + name + "]\nSMTPServer=smtp." + name +
            ".example\nSMTPPort=25\nSMTPAuthentification=satNone\nSenderRealname=Real " + name +
            "\nSenderEmail=" + name + "@example.org\n";
  }
  return text;
}
