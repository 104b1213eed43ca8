// Window and box titles as a real X server holds them: exactly the program's texts, with
// nothing added by the toolkit. The program starts its own Xvfb; the tests skip only when
// Xvfb is not installed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "windows/qt/MessageBoxes.h"
#include "windows/qt/QtFrontEnd.h"
#include "windows/qt/unitAccounts.h"
#include "windows/qt/unitHelp.h"
#include "windows/qt/unitMain.h"
#include "windows/qt/unitProcess.h"
#include "platform/ProgramPaths.h"
#include "platform/UserInterface.h"
#include "run/RunState.h"

namespace {

bool InPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::string rest = path != nullptr ? path : "";
  for (size_t start = 0; start <= rest.size();) {
    size_t end = rest.find(':', start);
    if (end == std::string::npos) end = rest.size();
    std::string candidate = rest.substr(start, end - start) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// An Xvfb on a display number it picks itself (-displayfd), stopped with the program.
class TXvfb {
 public:
  // Empty display when Xvfb could not be started.
  TXvfb() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1024x768x24",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    // Xvfb writes the number once it accepts clients; end of file means it failed.
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~TXvfb() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

bool xvfbInstalled = false;

// The window's title as the X server holds it (_NET_WM_NAME, and WM_NAME must agree),
// read by xprop. Pending events are processed until the toolkit's requests have reached
// the server and the property is there.
std::string XTitle(QWidget& window) {
  const std::string command =
      "LC_ALL=C.UTF-8 xprop -id " + std::to_string(window.winId()) + " -notype _NET_WM_NAME WM_NAME 2>&1";
  std::string last;
  for (int attempt = 0; attempt < 3000; ++attempt) {
    QCoreApplication::processEvents();
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      char buffer[512];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
      ::pclose(pipe);
    }
    last = output;
    const std::string netName = "_NET_WM_NAME = \"", name = "\nWM_NAME = \"";
    size_t a = output.find(netName), b = output.find(name);
    if (a != 0 || b == std::string::npos) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    std::string first = output.substr(a + netName.size(), b - a - netName.size());
    std::string second = output.substr(b + name.size());
    if (!second.empty() && second.back() == '\n') second.pop_back();
    // Each value ends in its closing quote.
    if (first.empty() || second.empty() || first.back() != '"' || second.back() != '"') return "unreadable: " + output;
    first.pop_back();
    second.pop_back();
    return first == second ? first : "WM_NAME \"" + second + "\" differs from _NET_WM_NAME \"" + first + "\"";
  }
  return "no title set: " + last;
}

class WindowTitles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xvfbInstalled) GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
    if (!InPath("xprop")) GTEST_FAIL() << "xprop is not installed (package x11-utils)";
    dir_ = std::filesystem::temp_directory_path() / ("vq-x11-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    run.store.iniPath = (dir_ / "Velquint.ini").string();
    run.versionText = "Version 1.4.9.0";
    frontEnd = std::make_unique<TQtFrontEnd>(run);
    SetUI(frontEnd.get());
    frontEnd->CreateWindows();
    frontEnd->SetTitles("Velquint", "Velquint - " + run.versionText);
  }
  void TearDown() override {
    frontEnd.reset();
    SetUI(nullptr);
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  TRunContext run;  // declared before the windows, which work on it
  std::unique_ptr<TQtFrontEnd> frontEnd;

 private:
  std::filesystem::path dir_;
};

TEST_F(WindowTitles, WindowsCarryExactlyTheirOwnTitles) {
  struct Case {
    QWidget* window;
    std::string title;
  };
  const Case cases[] = {
      {frontEnd->frmMain(), "Velquint - Version 1.4.9.0"},
      {frontEnd->frmAccounts(), "Velquint - Accountbearbeitung"},
      {frontEnd->frmHelp(), "Velquint - Hilfe & Info"},
      {frontEnd->frmProcess(), "Velquint - Übertragungsfortschritt"},
  };
  for (const Case& c : cases) {
    c.window->show();
    EXPECT_EQ(XTitle(*c.window), c.title);
    c.window->hide();
  }
}

TEST_F(WindowTitles, MessageBoxesCarryExactlyTheirCaptions) {
  struct Case {
    std::function<void()> open;
    std::string title;
  };
  const Case cases[] = {
      {[] { QtShowMessageBox("Die Email konnte NICHT versendet werden.", "Velquint - Hinweis"); },
       "Velquint - Hinweis"},
      {[] { QtAskQuestion("Account wirklich löschen?", "Velquint - Frage", 0); }, "Velquint - Frage"},
      {[this] { ShowPlainMessage(frontEnd->frmAccounts(), "Bitte Accounname eingeben."); }, "Velquint"},
  };
  for (const Case& c : cases) {
    std::string title = "no box opened";
    // Read while the box is open, then close it.
    std::function<void()> readBox;
    readBox = [&] {
      QWidget* box = QApplication::activeModalWidget();
      if (box == nullptr) {
        QTimer::singleShot(10, readBox);
        return;
      }
      title = XTitle(*box);
      box->close();
    };
    QTimer::singleShot(0, readBox);
    c.open();
    EXPECT_EQ(title, c.title);
  }
}

// Docks and task bars link a window to its menu entry by the class of WM_CLASS, which the
// entry names as StartupWMClass.
TEST_F(WindowTitles, TheWindowClassIsTheOneTheMenuEntryNames) {
  std::ifstream entry(VQ_SOURCE_DIR "/data/org.velquint.Velquint.desktop");
  std::string line, startupClass;
  while (std::getline(entry, line))
    if (line.rfind("StartupWMClass=", 0) == 0) startupClass = line.substr(15);
  ASSERT_FALSE(startupClass.empty());

  QWidget& window = *frontEnd->frmMain();
  window.show();
  ASSERT_EQ(XTitle(window), "Velquint - Version 1.4.9.0");  // the window has reached the server
  std::string output;
  const std::string command = "xprop -id " + std::to_string(window.winId()) + " -notype WM_CLASS 2>&1";
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    ::pclose(pipe);
  }
  window.hide();
  // WM_CLASS = "instance", "class"
  EXPECT_NE(output.find(", \"" + startupClass + "\"\n"), std::string::npos) << output;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no X server.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  xvfbInstalled = InPath("Xvfb");
  std::unique_ptr<TXvfb> xvfb;
  std::unique_ptr<QApplication> application;
  if (xvfbInstalled) {
    xvfb = std::make_unique<TXvfb>();
    if (xvfb->Display().empty()) {
      std::fprintf(stderr, "Xvfb is installed but did not start\n");
      return 1;
    }
    setenv("DISPLAY", xvfb->Display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    unsetenv("WAYLAND_DISPLAY");
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    application = std::make_unique<QApplication>(argc, argv);
  }
  int result = RUN_ALL_TESTS();
  application.reset();
  return result;
}
