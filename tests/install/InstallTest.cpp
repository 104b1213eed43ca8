// `cmake --install` of this build into a fresh prefix, and the installed program run from there:
// it sends headless, and with a display it loads its windows from the installed lib/velquint/.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "tests/install/Installed.h"

namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using ::testing::Not;

// All tests of the suite share one installation: SetUpTestSuite fills prefix once, and the tests
// read it without changing it. What a test writes goes to dir, a member of the fixture object and
// so new for each test.
class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix = std::make_unique<TScratchDir>();
    // Only the result is stored here; SetUp checks it, so a failed installation is reported with
    // cmake's output by the tests that depend on it.
    installRun = RunTool(BuildTool("cmake"), {"--install", VQ_BINARY_DIR, "--prefix", prefix->Path()});
  }
  // Resets the static pointer after the last test of the suite, so the scratch directory object
  // does not live on until the program exits.
  static void TearDownTestSuite() { prefix.reset(); }

  // A fatal failure in SetUp makes googletest skip the test body, so no test looks at a
  // half-filled prefix.
  void SetUp() override { ASSERT_EQ(installRun.exitCode, 0) << installRun.out << installRun.err; }

  static std::string Program() { return prefix->File("bin/velquint"); }

  // Static because SetUpTestSuite runs before any fixture object exists.
  static std::unique_ptr<TScratchDir> prefix;
  static TRunResult installRun;
  TScratchDir dir;
};

std::unique_ptr<TScratchDir> Installed::prefix;
TRunResult Installed::installRun;

// Qt's offscreen platform draws into memory, so no X server has to answer at :99; DISPLAY only has
// to be set.
const std::vector<std::pair<std::string, std::string>> kOffscreenDisplay = {{"DISPLAY", ":99"},
                                                                            {"QT_QPA_PLATFORM", "offscreen"}};

// The superset match lets the installation hold further files; the paths that must be absent are
// checked one by one below it.
TEST_F(Installed, LaysOutProgramModuleAndDocumentation) {
  EXPECT_THAT(
      FilesBelow(prefix->Path()),
      IsSupersetOf({"bin/velquint", "lib/velquint/libvelquint-gui.so", "lib/velquint/libvelquint-https.so",
                    "lib/velquint/libvelquint-keyring.so", "share/doc/velquint/LICENSE", "share/doc/velquint/README.md",
                    "share/man/man1/velquint.1.gz", "share/applications/org.velquint.Velquint.desktop",
                    "share/metainfo/org.velquint.Velquint.metainfo.xml",
                    "share/icons/hicolor/scalable/apps/org.velquint.Velquint.svg",
                    "share/icons/hicolor/48x48/apps/org.velquint.Velquint.png"}));
  EXPECT_FALSE(std::filesystem::exists(prefix->File("bin/libvelquint-gui.so")));
  EXPECT_FALSE(std::filesystem::exists(prefix->File("share/lintian"))) << "the override belongs to the package only";
  for (const char* binary : {"bin/velquint", "lib/velquint/libvelquint-gui.so", "lib/velquint/libvelquint-https.so",
                             "lib/velquint/libvelquint-keyring.so"}) {
    // The file tool ends its line with ", stripped" or ", not stripped". The comma in the first
    // pattern keeps it from matching inside "not stripped".
    EXPECT_THAT(RunTool("file", {prefix->File(binary)}).out,
                AllOf(HasSubstr(", stripped"), Not(HasSubstr("not stripped"))))
        << binary;
  }
}

TEST_F(Installed, SendsHeadlessFromThePrefix) {
  SmtpTestServer server;
  const TRunResult run = SendWith(Program(), dir, server);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(server.WaitForMessages(1)) << server.Log();
}

// The loader's trace names every library it opens: the module must come from the prefix.
TEST_F(Installed, LoadsItsWindowsFromLibVelquintWithADisplay) {
  SmtpTestServer server;
  auto environment = kOffscreenDisplay;
  // With LD_DEBUG=files glibc's loader writes its trace to stderr, which is why the checks below
  // search run.err for "file=" and a path.
  environment.emplace_back("LD_DEBUG", "files");
  const TRunResult run = SendWith(Program(), dir, server, environment);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(server.WaitForMessages(1)) << server.Log();
  EXPECT_THAT(run.err, HasSubstr("file=" + prefix->File("lib/velquint/libvelquint-gui.so")));
  // A copy of the module also lies in the build directory; loading that one would hide a broken
  // installed lookup.
  EXPECT_THAT(run.err, Not(HasSubstr(VQ_BINARY_DIR "/libvelquint-gui.so")));
}

// Started without parameters with a display, but without usable windows: the message names
// the module files and the loader's reason instead of blaming the display.
TEST_F(Installed, WindowModeWithoutUsableModuleSaysWhatWasLookedFor) {
  // The order matters: both cases use the same dir and nothing deletes the module file, so the
  // case without a module has to run before the one that writes it.
  struct Case {
    const char* moduleBytes;  // nullptr: no module at all
    std::vector<std::string> expected;
  } cases[] = {
      {nullptr,
       {"das Fenstermodul fehlt", dir.File("bin/libvelquint-gui.so"), dir.File("lib/velquint/libvelquint-gui.so"),
        "velquint-gui"}},
      {"kein Modul",
       {"Fenstermodul: " + dir.File("lib/velquint/libvelquint-gui.so"),
        "Fehler: " + dir.File("lib/velquint/libvelquint-gui.so") + ": "}},  // the loader's own text follows
  };
  std::filesystem::create_directories(dir.File("bin"));
  std::filesystem::create_directories(dir.File("lib/velquint"));
  // The program is copied away from the prefix, where an intact module lies. The expected messages
  // show the lookup following the copy: dir/bin first, then dir/lib/velquint.
  std::filesystem::copy_file(Program(), dir.File("bin/velquint"));
  for (const Case& c : cases) {
    if (c.moduleBytes != nullptr) dir.Write("lib/velquint/libvelquint-gui.so", c.moduleBytes);
    auto environment = kOffscreenDisplay;
    environment.emplace_back("XDG_CONFIG_HOME", dir.Path());
    // No arguments are passed, which is what selects the window mode here; the sending tests pass
    // batch parameters through SendWith.
    const TRunResult run =
        RunProgram({.workingDirectory = dir.Path(), .environment = environment}, dir.File("bin/velquint"));
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_THAT(run.err, HasSubstr("Velquint: Die Fenster von Velquint konnten nicht geladen werden"));
    for (const std::string& text : c.expected) EXPECT_THAT(run.err, HasSubstr(text));
    EXPECT_THAT(run.err, Not(HasSubstr("weder DISPLAY")));
  }
}

}  // namespace
