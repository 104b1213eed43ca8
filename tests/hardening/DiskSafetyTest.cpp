// The INI file under a killed save and a full disk: always a complete old or new file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>
#include <thread>

#include "accounts/AccountStore.h"
#include "accounts/StoredPassword.h"
#include "platform/IniFile.h"
#include "platform/IniProfile.h"
#include "platform/ProgramPaths.h"
#include "tests/support/RunVelquint.h"

namespace {

namespace fs = std::filesystem;

// Two versions of the same two accounts; long values make a torn write visible.
std::vector<TMailAccount> Version(char mark) {
  std::vector<TMailAccount> table;
  for (const char* name : {"Alpha", "Beta"}) {
    TMailAccount account;
    account.Accountname = name;
    account.SMTPServer = std::string(120, mark) + ".example.org";
    account.SMTPPort = mark == 'a' ? 587 : 2525;
    account.SMTPAuth = mark == 'a' ? satDefault : satSASL;
    account.SMTPUser = std::string(80, mark);
    account.SMTPPass = std::string("pass-") + mark + std::string(60, mark);
    account.SenderRealname = std::string("Name ") + mark;
    account.SenderEmail = std::string(1, mark) + "@example.org";
    table.push_back(account);
  }
  return table;
}

std::map<std::string, std::string> Values(const TMailAccount& account) {
  return {{"SMTPServer", account.SMTPServer},
          {"SMTPPort", std::to_string(account.SMTPPort)},
          {"SMTPAuthentification", AuthenticationTypeName(account.SMTPAuth)},
          {"Username", account.SMTPUser},
          {"Password", PasswordToIni(account.SMTPPass)},
          {"SenderRealname", account.SenderRealname},
          {"SenderEmail", account.SenderEmail}};
}

// Empty when every value of both accounts is the old or the new one; else what is wrong.
std::string CheckOldOrNew(const std::string& text) {
  TIniFile ini(text);
  if (ini.SectionNames() != std::vector<std::string>{"ACCOUNT-ALPHA", "ACCOUNT-BETA"})
    return "sections changed:\n" + text;
  const auto a = Version('a'), b = Version('b');
  for (size_t i = 0; i < a.size(); ++i) {
    auto oldValues = Values(a[i]), newValues = Values(b[i]);
    for (const auto& [key, oldValue] : oldValues) {
      std::optional<std::string> value = ini.Read("ACCOUNT-" + a[i].Accountname, key);
      if (!value || (*value != oldValue && *value != newValues[key])) return "torn value of " + key + ":\n" + text;
    }
  }
  return {};
}

std::vector<std::string> LeftOverTempFiles(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (name != "Velquint.ini") names.push_back(name);
  }
  return names;
}

// Sets the file's time of last change back, as a later start finds what an earlier run left.
void MakeOlder(const std::string& path, int minutes) {
  const timespec then{::time(nullptr) - minutes * 60, 0};
  const timespec times[2] = {then, then};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

class DiskSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    store.iniPath = dir.File("Velquint.ini");
    store.accounts = Version('a');
    SaveAccounts(store);
  }
  TScratchDir dir;
  TAccountStore store;
};

TEST_F(DiskSafety, KilledSavesLeaveTheOldOrTheNewValuesAndAPrivateFile) {
  std::mt19937 random(20240607);
  constexpr int kKills = 100;
  int killedMidSave = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    const std::string before = dir.Read("Velquint.ini");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Saves the two versions in turn until killed (a save takes a few hundred ms: every
      // value is written and synced on its own).
      for (int round = kill;; ++round) {
        store.accounts = Version(round % 2 ? 'a' : 'b');
        SaveAccounts(store);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 350000));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string after = dir.Read("Velquint.ini");
    ASSERT_EQ(CheckOldOrNew(after), "") << "after kill " << kill;
    if (after != before) ++killedMidSave;
  }
  std::printf("%d kills during account saves, %d changed the file, 0 corrupt; %zu temporary files left behind\n",
              kKills, killedMidSave, LeftOverTempFiles(dir.Path()).size());
  EXPECT_GT(killedMidSave, 0);
  // What the killed saves left behind goes with the next save (here found an hour later).
  for (const std::string& name : LeftOverTempFiles(dir.Path())) MakeOlder(dir.File(name), 60);
  SaveAccounts(store);
  EXPECT_EQ(LeftOverTempFiles(dir.Path()), std::vector<std::string>{});

  struct stat st {};
  ASSERT_EQ(::stat(store.iniPath.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  LoadAccounts(store);  // and the program reads it: both accounts with a whole password
  ASSERT_EQ(store.accounts.size(), 2u);
  for (const TMailAccount& account : store.accounts)
    EXPECT_TRUE(account.SMTPPass == Version('a')[0].SMTPPass || account.SMTPPass == Version('b')[0].SMTPPass);
}

// A save removes the temporary files of killed saves of the same file once they are older
// than any save takes, and nothing else: not a fresh one (a save may be running elsewhere),
// not other names, not a folder.
TEST_F(DiskSafety, TheNextSaveRemovesOnlyStaleTemporaryFilesOfTheSameFile) {
  const std::string copy = dir.Read("Velquint.ini");
  struct {
    const char* name;
    int minutesOld;
    bool kept;
  } cases[] = {
      {"Velquint.ini.a1B2c3", 60, false}, {"Velquint.ini.Zz9999", 11, false}, {"Velquint.ini.x7Y8z9", 0, true},
      {"Velquint.ini.bak", 60, true},     {"Velquint.ini.a1B2c3d", 60, true}, {"Velquint.ini.a1-2c3", 60, true},
      {"Velquint.ini.a1B2c", 60, true},   {"Other.ini.a1B2c3", 60, true},     {"Velquint.inia.1B2c3", 60, true},
  };
  for (const auto& c : cases) {
    std::string path = dir.Write(c.name, copy);
    ::chmod(path.c_str(), 0600);
    MakeOlder(path, c.minutesOld);
  }
  fs::create_directory(dir.File("Velquint.ini.Dir123"));
  MakeOlder(dir.File("Velquint.ini.Dir123"), 60);

  store.accounts = Version('b');
  SaveAccounts(store);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(dir.File(c.name)), c.kept) << c.name;
  EXPECT_TRUE(fs::is_directory(dir.File("Velquint.ini.Dir123")));
  EXPECT_EQ(CheckOldOrNew(dir.Read("Velquint.ini")), "");
}

// Runs the action in a child whose file writes fail past the limit (EFBIG, as on a full
// disk); the child's exit code, or -1 when it died.
int WithFileSizeLimit(size_t limit, const std::function<int()>& action) {
  pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit size{limit, limit};
    ::_exit(::setrlimit(RLIMIT_FSIZE, &size) == 0 ? action() : 3);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(DiskSafety, AFullDiskLeavesTheOldFileIntact) {
  const std::string before = dir.Read("Velquint.ini");
  const size_t limit = before.size() + 16;
  EXPECT_EQ(WithFileSizeLimit(
                limit,
                [&] {
                  return WriteIniValue(store.iniPath, "ACCOUNT-Alpha", "SenderRealname", std::string(4096, 'x')) ? 1
                                                                                                                 : 0;
                }),
            0)
      << "a write past the limit was reported as done, or the writer died";
  EXPECT_EQ(dir.Read("Velquint.ini"), before);

  // A whole save: each value that fits may go in, none may tear the file.
  EXPECT_EQ(WithFileSizeLimit(limit,
                              [this] {
                                store.accounts = Version('b');
                                store.accounts[0].SenderRealname = std::string(4096, 'y');
                                SaveAccounts(store);
                                return 0;
                              }),
            0);
  EXPECT_EQ(CheckOldOrNew(dir.Read("Velquint.ini")), "");
  EXPECT_EQ(LeftOverTempFiles(dir.Path()), std::vector<std::string>{});
}

}  // namespace
