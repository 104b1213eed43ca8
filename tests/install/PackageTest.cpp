// The Debian packages built by cpack from this build: their files and Depends, the program
// run from the unpacked packages, and the desktop entry, metainfo and manual page checked
// by their own tools. The packages are unpacked, not installed, so the machine stays as it is.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "tests/install/Installed.h"

namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

// Builds and unpacks both packages once for the suite, since packing is slow and the tests only
// read the result. The order in SetUpTestSuite is fixed: Deb searches work for the archives, so
// cpack has to have written them first.
class Packages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    work = std::make_unique<TScratchDir>();
    packRun = RunTool(BuildTool("cpack"), {"--config", VQ_BINARY_DIR "/CPackConfig.cmake", "-B", work->Path()});
    for (const char* name : {"velquint", "velquint-gui"}) {
      // Both packages go into the same root, as they would on a real system, so the program can
      // find the module that the other package brings. The result is not looked at here; SetUp
      // checks for the unpacked program.
      RunTool("dpkg-deb", {"-x", Deb(name), work->File("root")});
    }
  }
  static void TearDownTestSuite() { work.reset(); }

  void SetUp() override {
    // Comes before the check for the program, so a failed cpack run shows its own output and not
    // just a missing file.
    ASSERT_EQ(packRun.exitCode, 0) << packRun.out << packRun.err;
    ASSERT_TRUE(std::filesystem::exists(work->File("root/usr/bin/velquint")));
  }

  static std::string Deb(const std::string& package) {
    for (const auto& entry : std::filesystem::directory_iterator(work->Path())) {
      const std::string name = entry.path().filename().string();
      // The underscore ends the package name in a .deb file name. Without it "velquint" would also
      // match velquint-gui_1.0_amd64.deb, and the tests could examine the wrong package.
      if (name.rfind(package + "_", 0) == 0 && name.ends_with(".deb")) return entry.path().string();
    }
    // A path that does not exist, so that dpkg-deb fails and its message names the package that
    // was not built.
    return work->File(package + "_missing.deb");
  }
  // Returns the raw output of dpkg-deb, including the final newline; the tests therefore search it
  // for parts and do not compare it whole.
  static std::string Field(const std::string& package, const std::string& field) {
    return RunTool("dpkg-deb", {"-f", Deb(package), field}).out;
  }
  static std::string Contents(const std::string& package) { return RunTool("dpkg-deb", {"-c", Deb(package)}).out; }

  static std::unique_ptr<TScratchDir> work;
  static TRunResult packRun;
  // Takes the account and mail of a sending test, apart from the unpacked packages in work.
  TScratchDir dir;
};

std::unique_ptr<TScratchDir> Packages::work;
TRunResult Packages::packRun;

// The program alone needs no window system; the windows bring Qt and need the program.
TEST_F(Packages, DependOnWhatTheirLibrariesNeed) {
  const std::string core = Field("velquint", "Depends");
  EXPECT_THAT(core, AllOf(HasSubstr("libc6"), HasSubstr("libssl3"), HasSubstr("libstdc++6")));
  // The program loads them only for the accounts that need them, from its modules.
  EXPECT_THAT(core, AllOf(HasSubstr("libcurl4"), HasSubstr("libsecret-1-0")));
  EXPECT_THAT(core, HasSubstr("ca-certificates")) << "without it no server certificate verifies";
  // Guards the split into two packages: a Qt library linked into the program or one of its other
  // modules would turn up in this field.
  EXPECT_THAT(core, Not(HasSubstr("qt")));
  const std::string gui = Field("velquint-gui", "Depends");
  // The "(= " demands exactly one version of the program package, so the windows cannot be paired
  // with a program from another build.
  EXPECT_THAT(gui, AllOf(HasSubstr("velquint (= "), HasSubstr("libqt6widgets6")));
}

TEST_F(Packages, HoldTheirFiles) {
  // dpkg-deb -c prints one line per entry, with the path last. The blank before "./" and the
  // newline after the name pin the whole path, so a longer name or a link with its " -> target"
  // does not match.
  EXPECT_THAT(
      Contents("velquint"),
      AllOf(HasSubstr(" ./usr/bin/velquint\n"), HasSubstr(" ./usr/share/man/man1/velquint.1.gz\n"),
            HasSubstr(" ./usr/share/doc/velquint/copyright\n"), HasSubstr(" ./usr/share/doc/velquint/LICENSE\n"),
            HasSubstr(" ./usr/lib/velquint/libvelquint-https.so\n"),
            HasSubstr(" ./usr/lib/velquint/libvelquint-keyring.so\n"), Not(HasSubstr("libvelquint-gui"))));
  // The program must not be in this package too: dpkg refuses to unpack a file that another
  // installed package owns.
  EXPECT_THAT(Contents("velquint-gui"),
              AllOf(HasSubstr(" ./usr/lib/velquint/libvelquint-gui.so\n"),
                    HasSubstr(" ./usr/share/applications/org.velquint.Velquint.desktop\n"),
                    HasSubstr(" ./usr/share/metainfo/org.velquint.Velquint.metainfo.xml\n"),
                    HasSubstr(" ./usr/share/icons/hicolor/scalable/apps/org.velquint.Velquint.svg\n"),
                    HasSubstr(" ./usr/share/icons/hicolor/256x256/apps/org.velquint.Velquint.png\n"),
                    HasSubstr(" ./usr/share/doc/velquint-gui/copyright\n"), Not(HasSubstr("bin/velquint"))));
}

TEST_F(Packages, UnpackedProgramSendsAndFindsItsWindows) {
  SmtpTestServer server;
  // One run covers both claims: the batch parameters send the mail, while DISPLAY makes the
  // program load its windows and LD_DEBUG records from where.
  const TRunResult run = SendWith(work->File("root/usr/bin/velquint"), dir, server,
                                  {{"DISPLAY", ":99"}, {"QT_QPA_PLATFORM", "offscreen"}, {"LD_DEBUG", "files"}});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(server.WaitForMessages(1)) << server.Log();
  EXPECT_THAT(run.err, HasSubstr("file=" + work->File("root/usr/lib/velquint/libvelquint-gui.so")));
}

// Hardened, stripped binaries and no error or warning: what lintian says about both packages.
TEST_F(Packages, LintianFindsNoErrorWarningOrHardeningGap) {
  for (const char* package : {"velquint", "velquint-gui"}) {
    // Lifting the display limit keeps lintian from cutting off repeated tags. The verdict is read
    // from its text, where "E: " and "W: " start the lines for errors and warnings.
    const TRunResult lintian = RunTool("lintian", {"--no-tag-display-limit", Deb(package)});
    const std::string said = lintian.out + lintian.err;
    EXPECT_THAT(said, AllOf(Not(HasSubstr("hardening-no-")), Not(HasSubstr("unstripped-binary-or-object")),
                            Not(HasSubstr("E: ")), Not(HasSubstr("W: "))))
        << package << "\n"
        << said;
  }
}

TEST_F(Packages, DesktopEntryMetainfoAndManualPageValidate) {
  const std::string share = work->File("root/usr/share/");
  const TRunResult desktop = RunTool("desktop-file-validate", {share + "applications/org.velquint.Velquint.desktop"});
  EXPECT_EQ(desktop.exitCode, 0) << desktop.out << desktop.err;
  // The validator can print warnings and hints and still exit with 0, so the output has to be
  // empty as well.
  EXPECT_EQ(desktop.out + desktop.err, "");
  // Without network access the linked pages are not fetched, so the result does not depend on a
  // connection.
  const TRunResult metainfo =
      RunTool("appstreamcli", {"validate", "--no-net", share + "metainfo/org.velquint.Velquint.metainfo.xml"});
  EXPECT_EQ(metainfo.exitCode, 0) << metainfo.out << metainfo.err;
  // man renders the compressed page as installed; groff's warnings go to stderr.
  const TRunResult man = RunProgram({.arguments = {"--warnings", "-l", share + "man/man1/velquint.1.gz"},
                                     .environment = {{"LC_ALL", "C.UTF-8"}, {"MANROFFSEQ", ""}, {"MANWIDTH", "80"}},
                                     .binary = ToolPath("man")},
                                    "man");
  EXPECT_EQ(man.exitCode, 0) << man.err;
  EXPECT_EQ(man.err, "");
  // The page is rendered in a UTF-8 locale, so that the umlaut in RÜCKGABEWERT comes out as the
  // same bytes as in this literal.
  for (const char* section : {"OPTIONEN", "PARAMETERDATEI", "RÜCKGABEWERT", "DATEIEN", "UMGEBUNG", "BEISPIELE"}) {
    EXPECT_THAT(man.out, HasSubstr(section));
  }
  // Parameters, variables and files the manual has to mention; a renamed one must be changed here
  // and in the page.
  for (const char* key : {"/A:", "/S:", "/M:", "/T:", "/C:", "/B:", "/D:", "/Y:", "/P:", "/LOG", "/SILENT",
                          "SSL_CERT_FILE", "XDG_CONFIG_HOME", "DISPLAY", "Velquint.ini", "Logfile.log"}) {
    EXPECT_THAT(man.out, HasSubstr(key));
  }
}

}  // namespace
