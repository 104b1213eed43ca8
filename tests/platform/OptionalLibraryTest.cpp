// The modules that bring libcurl and libsecret: found in the first folder that has them, and
// otherwise named with where they were looked for and what to install.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/posix/HttpsModule.h"
#include "platform/posix/KeyringModule.h"
#include "platform/posix/OptionalLibrary.h"
#include "tests/support/RunVelquint.h"

using testing::HasSubstr;

namespace {

constexpr TOptionalLibrary kCurl = {"libvelquint-https.so", kHttpsModuleTable, "libcurl", "libcurl4"};
constexpr TOptionalLibrary kLibsecret = {"libvelquint-keyring.so", kKeyringModuleTable, "libsecret", "libsecret-1-0"};

TEST(OptionalLibrary, TheModuleOfTheBuildIsLoadedFromTheFirstFolderThatHasIt) {
  TScratchDir empty;
  const std::vector<std::string> folders = {empty.Path(), VQ_BINARY_DIR};
  const TLibraryTable<THttpsModule> curl = LoadLibraryTable<THttpsModule>(kCurl, folders);
  ASSERT_NE(curl.table, nullptr) << curl.problem;
  EXPECT_NE(curl.table->send, nullptr);
  EXPECT_EQ(curl.problem, "");
  const TLibraryTable<TKeyringModule> libsecret = LoadLibraryTable<TKeyringModule>(kLibsecret, folders);
  ASSERT_NE(libsecret.table, nullptr) << libsecret.problem;
  EXPECT_NE(libsecret.table->ask, nullptr);
}

TEST(OptionalLibrary, AMissingOrUnloadableModuleIsNamedWithWhatToInstall) {
  TScratchDir dir;
  struct Case {
    const char* moduleBytes;  // nullptr: no module at all
    std::vector<std::string> expected;
  } cases[] = {
      {nullptr,
       {"Velquint konnte libcurl nicht laden: das Modul libvelquint-https.so fehlt (gesucht: " +
            dir.File("libvelquint-https.so") + ")",
        "das Paket \"libcurl4\""}},
      // The loader's own words follow the path, as for a module whose library is missing.
      {"kein Modul",
       {"Velquint konnte libcurl nicht laden (Modul " + dir.File("libvelquint-https.so") + ": " +
            dir.File("libvelquint-https.so") + ": ",
        "Abhilfe: das Paket \"libcurl4\" installieren"}},
  };
  for (const Case& c : cases) {
    if (c.moduleBytes != nullptr) dir.Write("libvelquint-https.so", c.moduleBytes);
    const TLibraryTable<THttpsModule> curl = LoadLibraryTable<THttpsModule>(kCurl, {dir.Path()});
    EXPECT_EQ(curl.table, nullptr);
    for (const std::string& text : c.expected) EXPECT_THAT(curl.problem, HasSubstr(text));
  }
}

}  // namespace
