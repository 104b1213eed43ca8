#pragma once
// A fresh set of windows per test on an INI file of its own, with the Qt front end as
// the user interface and a modal answerer for its boxes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "windows/qt/QtFrontEnd.h"
#include "tests/gui/ModalAnswerer.h"

class TWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void WriteIni(const std::string& text);
  std::string ReadIni() const;
  // A file in the test's directory with this content; returns its full path.
  std::string WriteFile(const std::string& name, const std::string& content);

  std::string directory;
  TRunContext run;  // declared before the windows, which work on it
  std::unique_ptr<TQtFrontEnd> frontEnd;
  TModalAnswerer answerer;
};

// An INI text with one account per name, authentication satNone.
std::string AccountsIni(std::initializer_list<const char*> names);
