/*
 * Exercises loading, saving, renaming and deleting mail accounts in an INI file inside a scratch
 * directory. A typical test writes the file, loads it into the store, changes accounts, saves and
 * loads again, then compares names, values or the exact file text. The fixture counts the store's
 * loaded callbacks, and two helpers built on inotify count how often the file is opened or
 * replaced while an action runs.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/inotify.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <functional>

#include "accounts/AccountStore.h"
#include "accounts/StoredPassword.h"
#include "platform/IniProfile.h"
#include "platform/ProgramPaths.h"
#include "tests/support/RunVelquint.h"

namespace {

// The counts come from inotify: on Windows these helpers and their tests are left out
// (cmake/WindowsTests.cmake).
#ifndef _WIN32
// How often the file was opened while the action ran, as the kernel reports it.
int OpensDuring(const std::string& path, const std::function<void()>& action) {
  // Non-blocking, so that the read loop below ends with an error once the queue is empty instead
  // of waiting for further events.
  int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  EXPECT_GE(watcher, 0);
  // Closes are watched too, so that two opens in a row are never merged into one event.
  EXPECT_GE(::inotify_add_watch(watcher, path.c_str(), IN_OPEN | IN_CLOSE), 0);
  action();
  int opens = 0;
  // Aligned for inotify_event, because the bytes are read in place through a cast pointer.
  alignas(inotify_event) char buffer[4096];
  for (ssize_t n; (n = ::read(watcher, buffer, sizeof buffer)) > 0;) {
    for (char* at = buffer; at < buffer + n;) {
      auto* event = reinterpret_cast<inotify_event*>(at);
      if (event->mask & IN_OPEN) ++opens;
      // One read can return several events of different lengths: each is a fixed header followed
      // by len bytes of name.
      at += sizeof(inotify_event) + event->len;
    }
  }
  ::close(watcher);
  return opens;
}

// How often the file in the folder was replaced (renamed into place) while the action ran.
int ReplacementsDuring(const std::string& folder, const std::string& name, const std::function<void()>& action) {
  int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  EXPECT_GE(watcher, 0);
  // The folder is watched rather than the file, since a rename into place puts a different inode
  // under the name and a watch on the old file would stay with the old inode. Closes after writing
  // are watched too but not counted, so writing the file in place gives 0.
  EXPECT_GE(::inotify_add_watch(watcher, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
  action();
  int replacements = 0;
  alignas(inotify_event) char buffer[4096];
  for (ssize_t n; (n = ::read(watcher, buffer, sizeof buffer)) > 0;) {
    for (char* at = buffer; at < buffer + n;) {
      auto* event = reinterpret_cast<inotify_event*>(at);
      // The name field is present only when len is above 0, so the length is tested before the
      // comparison.
      if ((event->mask & IN_MOVED_TO) != 0 && event->len > 0 && name == event->name) ++replacements;
      at += sizeof(inotify_event) + event->len;
    }
  }
  ::close(watcher);
  return replacements;
}
#endif

// Gives each test its own folder, an INI path inside it and a store whose loaded callback
// increments loads. The file does not exist until a test writes or saves it.
class AccountStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    store.iniPath = dir.File("Velquint.ini");
    store.accounts.clear();
    store.loaded = ([this] { ++loads; });
  }
  // The callback captures the fixture, so it is removed before the fixture goes away.
  void TearDown() override { store.loaded = nullptr; }

  std::string Ini() const { return dir.Read("Velquint.ini"); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const TMailAccount& account : store.accounts) names.push_back(account.Accountname);
    return names;
  }

  TScratchDir dir;
  TAccountStore store;
  int loads = 0;
};

// With no file present, a load creates one account, writes it to disk and still reports a single
// load.
TEST_F(AccountStoreTest, FirstStartCreatesAndSavesTheDefaultAccount) {
  LoadAccounts(store);
  ASSERT_EQ(static_cast<int>(store.accounts.size()), 1);
  const TMailAccount& demo = store.accounts[0];
  EXPECT_EQ(demo.Accountname, "DEMO1");
  EXPECT_EQ(demo.SMTPPort, 25);
  EXPECT_EQ(demo.SMTPAuth, satNone);
  EXPECT_EQ(demo.SMTPUser, "SMTP-BENUTZERNAME");
  EXPECT_EQ(demo.SenderRealname, "DEIN_REALNAME");
  EXPECT_EQ(demo.Encryption, 0);
  EXPECT_EQ(loads, 1);
  std::string ini = Ini();
  EXPECT_EQ(ini.substr(0, ini.find('\n')), "[ACCOUNT-DEMO1]");
  size_t position = 0;
  for (const char* key : {"SMTPServer=", "SMTPPort=25", "SMTPEncryption=0", "SMTPAuthentification=satNone",
                          "Username=SMTP-BENUTZERNAME", "Password=", "SenderRealname=DEIN_REALNAME", "SenderEmail="}) {
    // Searching from the previous hit enforces the order of the keys, and the leading line feed
    // makes each key start a line, so that a match inside another value does not count.
    size_t found = ini.find(std::string("\n") + key, position);
    EXPECT_NE(found, std::string::npos) << key << " missing or out of order in\n" << ini;
    position = found;
  }
  EXPECT_EQ(ini.find("SMTP-PASSWORT"), std::string::npos) << "the password is stored scrambled";
  // Scrambling concerns the file alone; the account in memory holds the readable password.
  EXPECT_EQ(demo.SMTPPass, "SMTP-PASSWORT");
}

// An existing file without account sections is a valid empty list: no account is invented and the
// text stays unchanged to the byte.
TEST_F(AccountStoreTest, AFileWithOnlySettingsGetsNoDefaultAccount) {
  dir.Write("Velquint.ini", "[SETTINGS]\nReadTimeOut=100\n");
  LoadAccounts(store);
  EXPECT_EQ(static_cast<int>(store.accounts.size()), 0);
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(Ini(), "[SETTINGS]\nReadTimeOut=100\n");
}

TEST_F(AccountStoreTest, AnUnwritableDirectoryKeepsTheDefaultAccountInMemory) {
  // The subfolder is never created, so the default account cannot be saved. The load must neither
  // raise nor lose the account, and the callback still runs once.
  store.iniPath = dir.File("missing/Velquint.ini");
  LoadAccounts(store);
  EXPECT_EQ(Names(), std::vector<std::string>{"DEMO1"});
  EXPECT_EQ(loads, 1);
}

// Section prefixes match in any case, so "Account-Office" and "account-x" both load while the
// other sections are skipped. A loaded name keeps its spelling through a save; the added "Office2"
// comes back as "OFFICE2".
TEST_F(AccountStoreTest, NamesKeepTheirSpellingAndNewOnesAreUpperCased) {
  dir.Write("Velquint.ini", "[Settings]\n[Account-Office]\nSMTPServer=mail.example\n[Other]\n[account-x]\n");
  LoadAccounts(store);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Office", "x"}));
  store.accounts[0].SMTPPort = 587;
  TMailAccount added;
  added.Accountname = "Office2";
  store.accounts.push_back(added);
  SaveAccounts(store);
  LoadAccounts(store);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Office", "x", "OFFICE2"}));
  EXPECT_EQ(store.accounts[0].SMTPPort, 587);
  EXPECT_EQ(store.accounts[0].SMTPServer, "mail.example");
}

// Each row feeds three independent values through one load. Text that is no whole number, or one
// too large such as 99999999999, falls back to port 25 or encryption 0, while a plus sign or a
// leading blank is accepted. Port -1 is kept, so loading applies no range check. The
// authentication names ignore case, but "sasl" without its prefix gives satNone.
TEST_F(AccountStoreTest, ValuesAreParsedWithTheirDefaults) {
  struct Case {
    const char* auth;
    TVqSMTPAuthenticationType expectedAuth;
    const char* port;
    int32_t expectedPort;
    const char* encryption;
    int32_t expectedEncryption;
  } cases[] = {
      {"login", satDefault, "", 25, "x", 0},
      {"AtLogin", satDefault, "abc", 25, "2", 2},
      {"SatDefault", satDefault, "587", 587, "", 0},
      {"AtNone", satNone, "-1", -1, "1", 1},
      {"sasl", satNone, "99999999999", 25, "1.5", 0},
      {"satsasl", satSASL, "+465", 465, " 1", 1},
      {"", satNone, "25x", 25, "0", 0},
  };
  for (const Case& c : cases) {
    std::string ini = std::string("[ACCOUNT-A]\nSMTPAuthentification=") + c.auth + "\nSMTPPort=" + c.port +
                      "\nSMTPEncryption=" + c.encryption + "\n";
    dir.Write("Velquint.ini", ini);
    LoadAccounts(store);
    ASSERT_EQ(static_cast<int>(store.accounts.size()), 1);
    EXPECT_EQ(store.accounts[0].SMTPAuth, c.expectedAuth) << c.auth;
    EXPECT_EQ(store.accounts[0].SMTPPort, c.expectedPort) << c.port;
    EXPECT_EQ(store.accounts[0].Encryption, c.expectedEncryption) << c.encryption;
  }
}

TEST_F(AccountStoreTest, HardPasswordsSurviveSaveAndLoad) {
  // The explicit length 3 keeps the zero byte and the "b" after it; built from a plain C string
  // the password would end at "a".
  const std::string passwords[] = {std::string("a\0b", 3), "line\r\nbreak",      " blank ",
                                   "\"quoted\"",           "\xFF\xFE not UTF-8", "Grüße",
                                   std::string(300, 'p')};
  store.accounts.clear();
  for (const std::string& password : passwords) {
    TMailAccount account;
    account.Accountname = "P" + std::to_string(store.accounts.size());
    account.SMTPPass = password;
    store.accounts.push_back(account);
  }
  SaveAccounts(store);
  LoadAccounts(store);
  ASSERT_EQ(static_cast<int>(store.accounts.size()), static_cast<int>(std::size(passwords)));
  for (size_t i = 0; i < std::size(passwords); ++i) {
    // Passwords are cut at 255 bytes: the one of 300 comes back as 255, and for the shorter ones
    // substr changes nothing.
    EXPECT_EQ(store.accounts[i].SMTPPass, passwords[i].substr(0, 255)) << i;
  }
}

TEST_F(AccountStoreTest, ARenamedAccountLeavesNoOldSectionBehind) {
  dir.Write("Velquint.ini", "[Account-Office]\nSMTPServer=o\n[ACCOUNT-HOME]\nSMTPServer=h\n[ACCOUNT-KEEP]\n");
  LoadAccounts(store);
  store.accounts[0].Accountname = "Privat";
  SaveAccounts(store);
  LoadAccounts(store);
  // The renamed account is written as a new section at the end, so it moves from index 0 to index
  // 2 and takes its server "o" along.
  EXPECT_EQ(Names(), (std::vector<std::string>{"HOME", "KEEP", "PRIVAT"}));
  EXPECT_EQ(store.accounts[2].SMTPServer, "o");

  // Two accounts that swap their names keep both sections.
  std::swap(store.accounts[0].Accountname, store.accounts[2].Accountname);
  // Each new name is now the section the other account was loaded from. Removing old sections
  // without regard to the names still in use would delete an account that was just saved.
  SaveAccounts(store);
  LoadAccounts(store);
  EXPECT_EQ(Names(), (std::vector<std::string>{"HOME", "KEEP", "PRIVAT"}));
  // The servers have changed places while the names keep their positions: HOME now has "o" and
  // PRIVAT has "h".
  EXPECT_EQ(store.accounts[0].SMTPServer, "o");
  EXPECT_EQ(store.accounts[2].SMTPServer, "h");
}

TEST_F(AccountStoreTest, ADeletedAccountIsGoneAtTheNextLoad) {
  dir.Write("Velquint.ini", "[ACCOUNT-A]\n[ACCOUNT-B]\n");
  // Works on the file directly, without a load before it, and the lower-case "a" finds section
  // ACCOUNT-A.
  DeleteAccount(store, "a");
  LoadAccounts(store);
  EXPECT_EQ(Names(), std::vector<std::string>{"B"});
}

#ifndef _WIN32
// The dialog saves every account at once: the file is replaced once for all of them, with
// the renamed account's old section gone, and not once per key.
TEST_F(AccountStoreTest, SavingTheWholeListReplacesTheFileOnce) {
  dir.Write("Velquint.ini", "[SETTINGS]\nReadTimeOut=3000\n[ACCOUNT-OLD]\nSMTPServer=o\n[ACCOUNT-B]\nSMTPServer=b\n");
  LoadAccounts(store);
  store.accounts[0].Accountname = "NEW";
  store.accounts.push_back(store.accounts[1]);
  store.accounts[2].Accountname = "C";
  // The copy of B would otherwise still carry B's section as its origin and be taken for a renamed
  // B; with the field empty it is a new account.
  store.accounts[2].loadedSection.clear();
  EXPECT_EQ(ReplacementsDuring(dir.Path(), "Velquint.ini", [&] { SaveAccounts(store); }), 1);
  LoadAccounts(store);
  // B keeps its place, whereas OLD disappears and its successor NEW is appended, followed by C.
  EXPECT_EQ(Names(), (std::vector<std::string>{"B", "NEW", "C"}));
  // Sections that belong to no account must survive the rewrite of the whole file.
  EXPECT_EQ(ReadIniValue(store.iniPath, "SETTINGS", "ReadTimeOut", ""), "3000");

  // Deleting an account that is not in the file leaves the file as it is.
  EXPECT_EQ(ReplacementsDuring(dir.Path(), "Velquint.ini", [this] { DeleteAccount(store, "MISSING"); }), 0);
  EXPECT_EQ(ReplacementsDuring(dir.Path(), "Velquint.ini", [this] { DeleteAccount(store, "C"); }), 1);
}
#endif

// A load followed by a save must reproduce the text exactly. This also shows that no
// PasswordInKeyring line is added for an account that does not use the keyring.
TEST_F(AccountStoreTest, APasswordAccountOfTodayIsSavedExactlyAsItWas) {
  const std::string today =
      "[ACCOUNT-OFFICE]\nSMTPServer=smtp.example\nSMTPPort=587\nSMTPEncryption=2\n"
      "SMTPAuthentification=satDefault\nUsername=u\nPassword=" +
      PasswordToIni("pw") + "\nSenderRealname=R\nSenderEmail=r@example\n";
  dir.Write("Velquint.ini", today);
  LoadAccounts(store);
  EXPECT_FALSE(store.accounts[0].PasswordInKeyring);
  SaveAccounts(store);
  EXPECT_EQ(Ini(), today);
}

// Chosen, but no keyring answers (no session bus, as in a cron job): the password stays
// in the file, scrambled as always, and the choice is kept for the next save.
TEST_F(AccountStoreTest, KeyringChosenWithoutAKeyringKeepsThePasswordInTheFile) {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Copied before the variable is removed, because the pointer from getenv may no longer be valid
  // afterwards.
  const std::string oldBus = bus != nullptr ? bus : "";
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  TMailAccount account;
  account.Accountname = "Bund";
  account.SMTPPass = "pw";
  account.PasswordInKeyring = true;
  store.accounts = {account};
  SaveAccounts(store);
  EXPECT_NE(Ini().find("Password=" + PasswordToIni("pw") + "\n"), std::string::npos) << Ini();
  EXPECT_LT(Ini().find("SenderEmail="), Ini().find("PasswordInKeyring=1"));
  LoadAccounts(store);
  EXPECT_EQ(store.accounts[0].SMTPPass, "pw");
  // The choice survives the reload even though the password itself came from the file.
  EXPECT_TRUE(store.accounts[0].PasswordInKeyring);
  // Restores the environment for later tests in the same process; a variable that was unset at the
  // start stays unset.
  if (bus != nullptr) ::setenv("DBUS_SESSION_BUS_ADDRESS", oldBus.c_str(), 1);
}

#ifndef _WIN32
// A load reads the file once, however many accounts it holds; the next load reads it again.
TEST_F(AccountStoreTest, ALoadReadsTheFileOnceAndTheNextSeesHandEdits) {
  std::string text;
  for (int i = 0; i < 30; ++i) {
    // Server and port both derive from the index, so values mixed up between sections would show:
    // account 29 must have "s29.example" and port 1029.
    text += "[ACCOUNT-A" + std::to_string(i) + "]\nSMTPServer=s" + std::to_string(i) +
            ".example\nSMTPPort=" + std::to_string(1000 + i) + "\n";
  }
  dir.Write("Velquint.ini", text);
  // Thirty sections with several keys each must cost a single open, so the values cannot be
  // fetched by reopening the file per key.
  EXPECT_EQ(OpensDuring(store.iniPath, [&] { LoadAccounts(store); }), 1);
  ASSERT_EQ(static_cast<int>(store.accounts.size()), 30);
  EXPECT_EQ(store.accounts[29].SMTPServer, "s29.example");
  EXPECT_EQ(store.accounts[29].SMTPPort, 1029);

  // Changes the file behind the store's back: the second load has to find the added section as
  // account 31, at index 30, instead of answering from text kept from the first.
  dir.Write("Velquint.ini", text + "[ACCOUNT-LATE]\nSMTPPort=2525\n");
  LoadAccounts(store);
  ASSERT_EQ(static_cast<int>(store.accounts.size()), 31);
  EXPECT_EQ(store.accounts[30].Accountname, "LATE");
  EXPECT_EQ(store.accounts[30].SMTPPort, 2525);
  // One callback for each of the two loads, independent of the number of accounts.
  EXPECT_EQ(loads, 2);
}
#endif

}  // namespace
