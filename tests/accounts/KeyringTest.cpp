// The keyring side of the secret store. The Keyring tests need a Secret Service on the
// session bus: the ctest entry "keyring" runs them in a private D-Bus session with
// gnome-keyring. The KeyringUnreachable tests bring their own (missing or silent) bus.
#include <gio/gio.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "accounts/AccountStore.h"
#include "accounts/OAuthSession.h"
#include "accounts/RunCredentials.h"
#include "accounts/SecretStore.h"
#include "platform/ProgramPaths.h"
#include "tests/support/RunVelquint.h"
#include "tests/support/SmtpTestServer.h"
#include "tests/support/TestPki.h"

using testing::HasSubstr;
using testing::Not;

namespace {

// A session bus that takes every connection and never says a word: what a hung bus or a
// stale socket of a dead session's proxy looks like to a client.
class TSilentBus {
 public:
  // The thread starts last, once bind and listen have succeeded, so it never calls accept on a
  // socket that is not listening. The socket file lies in the scratch directory, which must
  // outlive the bus.
  explicit TSilentBus(const TScratchDir& dir) : path_(dir.File("bus")) {
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address struct is zeroed and the copy stops one byte short of the field, so the path
    // always ends in a null byte.
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 16) != 0)
      throw std::runtime_error("no socket for the silent bus");
    acceptor_ = std::thread([this] {
      // The loop ends when accept returns a negative value, which the destructor brings about by
      // shutting the listener down.
      for (int client; (client = accept(listener_, nullptr, nullptr)) >= 0;) {
        std::lock_guard lock(mutex_);
        // The client socket is kept open, neither read nor answered. Closing it would show the
        // client an end of stream at once, and it would no longer meet a bus that stays silent.
        held_.push_back(client);
      }
    });
  }
  // The order matters: shutdown wakes the thread blocked in accept, join waits for it, and only
  // then is the descriptor closed, so its number cannot be reused while accept still holds it.
  // After the join no other thread touches held_, so it is read without the lock.
  ~TSilentBus() {
    shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    close(listener_);
    for (int client : held_) close(client);
  }
  std::string Address() const { return "unix:path=" + path_; }
  // Counts the connections accepted since the start, including those the client has given up,
  // because nothing leaves held_ before the destructor. The lock is needed as the acceptor thread
  // may be adding one at the same moment.
  size_t Connections() {
    std::lock_guard lock(mutex_);
    return held_.size();
  }

 private:
  std::string path_;
  int listener_ = -1;
  std::mutex mutex_;
  std::vector<int> held_;
  std::thread acceptor_;
};

// SMTPPass stays empty while the flag points to the keyring: the state of an account whose
// password the load could not fetch.
TMailAccount KeyringPasswordAccount() {
  TMailAccount account;
  account.Accountname = "Kasse";
  account.SMTPAuth = satDefault;
  account.SMTPUser = "tester";
  account.PasswordInKeyring = true;
  return account;
}

}  // namespace

TEST(Keyring, TokensGoToTheKeyringAndLeaveNoCopyInTheFile) {
  if (!MakeKeyringSecretStore()) GTEST_SKIP() << "no Secret Service on the session bus";
  TScratchDir dir;
  const std::string iniPath = dir.File("Velquint.ini");
  // A sign-in stored while no keyring answered is still found, and moves on the next write.
  ASSERT_TRUE(MakeIniSecretStore(iniPath)->Write("Konto1", kRefreshTokenName, "rt-from-the-file"));
  // The store opened here has to look in both places: new values go to the keyring, yet the token
  // written to the file above must still be readable through it.
  const std::unique_ptr<TSecretStore> store = OpenSecretStore(iniPath);
  EXPECT_EQ(store->Where(), "Schlüsselbund");
  EXPECT_EQ(LoadTokens("konto1", *store).refreshToken, "rt-from-the-file");

  // The account is written as Konto1 and read back as konto1 and KONTO1, so the lookup must not
  // depend on the case of the name.
  ASSERT_TRUE(SaveTokens("Konto1", {.accessToken = "at-1", .refreshToken = "rt-2", .expiresAt = 12345}, *store));
  const TOAuthTokens loaded = LoadTokens("KONTO1", *store);
  EXPECT_EQ(loaded.refreshToken, "rt-2");
  EXPECT_EQ(loaded.accessToken, "at-1");
  EXPECT_EQ(loaded.expiresAt, 12345);
  // The file keeps only a note that the keyring has the token.
  EXPECT_THAT(dir.Read("Velquint.ini"), Not(HasSubstr(SecretToIni("rt-2"))));
  // The search is for SecretToIni's form of the token, as that is how the file store would have
  // written it; the old token has to be gone as well as the new one.
  EXPECT_THAT(dir.Read("Velquint.ini"), Not(HasSubstr(SecretToIni("rt-from-the-file"))));
  // The note left in the file must not be returned as if it were the token: Read gives no value,
  // and KeptInKeyring is the way to ask about the note.
  EXPECT_FALSE(MakeIniSecretStore(iniPath)->Read("Konto1", kRefreshTokenName).has_value());
  EXPECT_TRUE(MakeIniSecretStore(iniPath)->KeptInKeyring("Konto1", kRefreshTokenName));

  ASSERT_TRUE(SaveTokens("Konto1", {}, *store));
  EXPECT_FALSE(store->Read("Konto1", kRefreshTokenName).has_value()) << "an empty value removes the secret";
  EXPECT_FALSE(MakeIniSecretStore(iniPath)->KeptInKeyring("Konto1", kRefreshTokenName)) << "and its note";
}

TEST(Keyring, APasswordChosenForTheKeyringLeavesTheFileEmptyAndComesBack) {
  if (!MakeKeyringSecretStore()) GTEST_SKIP() << "no Secret Service on the session bus";
  TScratchDir dir;
  TAccountStore store;
  store.iniPath = dir.File("Velquint.ini");
  TMailAccount account;
  account.Accountname = "Bund";
  account.SMTPPass = "geheim-im-bund";
  account.PasswordInKeyring = true;
  store.accounts = {account};
  SaveAccounts(store);
  EXPECT_THAT(dir.Read("Velquint.ini"), HasSubstr("Password=\n"));
  EXPECT_THAT(dir.Read("Velquint.ini"), HasSubstr("PasswordInKeyring=1"));
  // The file's Password is empty at this point, so the password found after this load has to come
  // from the keyring.
  LoadAccounts(store);
  ASSERT_EQ(static_cast<int>(store.accounts.size()), 1);
  EXPECT_EQ(store.accounts[0].SMTPPass, "geheim-im-bund");
  EXPECT_TRUE(store.accounts[0].PasswordInKeyring);

  // Unticked, the password goes back into the file and the keyring forgets it.
  store.accounts[0].PasswordInKeyring = false;
  SaveAccounts(store);
  EXPECT_FALSE(MakeKeyringSecretStore()->Read("Bund", "Password").has_value());
  LoadAccounts(store);
  EXPECT_EQ(store.accounts[0].SMTPPass, "geheim-im-bund");

  // A deleted account takes its keyring entry along.
  store.accounts[0].PasswordInKeyring = true;
  SaveAccounts(store);
  // The name is given in capitals although the account was saved as Bund; the keyring entry must
  // be found and removed all the same.
  DeleteAccount(store, "BUND");
  EXPECT_FALSE(MakeKeyringSecretStore()->Read("Bund", "Password").has_value());
}

TEST(Keyring, APasswordTheLoadMissedIsFetchedForTheRunOrNamedAsMissing) {
  if (!MakeKeyringSecretStore()) GTEST_SKIP() << "no Secret Service on the session bus";
  TMailAccount account = KeyringPasswordAccount();
  // The password goes straight into the keyring, past SaveAccounts and LoadAccounts, so the
  // account object still has none and the credentials must fetch it themselves.
  ASSERT_TRUE(MakeKeyringSecretStore()->Write("Kasse", kKeyringPasswordName, "aus-dem-bund"));
  TRunCredentials credentials("", 5000);
  EXPECT_EQ(credentials.Password(account), "aus-dem-bund");
  ASSERT_TRUE(MakeKeyringSecretStore()->Write("Kasse", kKeyringPasswordName, ""));
  // A second object stands for a new run. The first one has already delivered the password and
  // could answer from what it fetched, which would hide that the entry is gone.
  TRunCredentials nextRun("", 5000);
  try {
    nextRun.Password(account);
    // Reached only if no exception was thrown; without this line the test would pass silently when
    // a password is returned.
    ADD_FAILURE() << "no password, yet one given";
  } catch (const EAccountPasswordUnreachable& error) {
    EXPECT_THAT(error.what(), HasSubstr("dort ist für das Konto kein Passwort gespeichert"));
  }
}

// Last of the Keyring tests: it locks the session's keyring and unlocks it again through
// gnome-keyring's own interface for this (no prompt can be answered here).
TEST(Keyring, ALockedKeyringIsNamedAndNotPrompted) {
  if (!MakeKeyringSecretStore()) GTEST_SKIP() << "no Secret Service on the session bus";
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  ASSERT_NE(bus, nullptr);
  // Calls one method of the Secret Service and reports a D-Bus error as a test failure. The
  // floating arguments are consumed by the call; the reply belongs to the caller and is null after
  // an error.
  auto call = [bus](const char* interface, const char* method, GVariant* arguments) {
    GError* error = nullptr;
    GVariant* reply =
        g_dbus_connection_call_sync(bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", interface, method,
                                    arguments, nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
    EXPECT_EQ(error, nullptr) << method << ": " << (error ? error->message : "");
    if (error != nullptr) g_error_free(error);
    return reply;
  };
  const char* collection = "/org/freedesktop/secrets/aliases/default";
  g_variant_unref(call("org.freedesktop.Secret.Service", "Lock", g_variant_new_parsed("([%o],)", collection)));

  // The store pointer is null in any state checked here other than Ready, so callers must look at
  // the state or the pointer before using it.
  const TKeyring keyring = OpenKeyring();
  EXPECT_EQ(keyring.state, TKeyringState::Locked);
  EXPECT_EQ(keyring.store, nullptr);
  TRunCredentials credentials("", 5000);
  try {
    credentials.Password(KeyringPasswordAccount());
    ADD_FAILURE() << "a locked keyring, yet a password";
  } catch (const EAccountPasswordUnreachable& error) {
    EXPECT_THAT(error.what(), HasSubstr("liegt im Schlüsselbund: Schlüsselbund gesperrt"));
  }

  // The unlock call below passes its secret within a session, so one is opened first; its object
  // path is the second part of the reply.
  GVariant* opened =
      call("org.freedesktop.Secret.Service", "OpenSession", g_variant_new("(sv)", "plain", g_variant_new_string("")));
  const gchar* session = nullptr;
  // The format "&o" lends a pointer into the reply instead of copying the path, so the reply may
  // be released only after the unlock arguments have been built from it.
  g_variant_get(opened, "(v&o)", nullptr, &session);
  // The lock went through the default alias, while this call names the login collection directly.
  // Both must be the same collection for the keyring to be Ready at the end.
  GVariant* unlocked = call("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface", "UnlockWithMasterPassword",
                            g_variant_new_parsed("(%o, (%o, @ay [], @ay [0x74, 0x65, 0x73, 0x74], 'text/plain'))",
                                                 "/org/freedesktop/secrets/collection/login", session));
  if (unlocked != nullptr) g_variant_unref(unlocked);
  g_variant_unref(opened);
  g_object_unref(bus);
  EXPECT_EQ(OpenKeyring().state, TKeyringState::Ready);
}

TEST(KeyringUnreachable, NoBusAndASilentBusAreNamedAndAskedOncePerRun) {
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  EXPECT_EQ(OpenKeyring().state, TKeyringState::NoSessionBus);
  EXPECT_EQ(OpenSecretStore("")->MissingKeyring(),
            "Schlüsselbund nicht erreichbar (kein Sitzungsbus, etwa unter cron)");

  TScratchDir dir;
  TSilentBus bus(dir);
  setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str(), 1);
  const TKeyring keyring = OpenKeyring();
  EXPECT_EQ(keyring.state, TKeyringState::BusNotAnswering);
  EXPECT_EQ(keyring.store, nullptr);
  // This first connection belongs to the direct OpenKeyring call above and is the base for the
  // count after the loop.
  EXPECT_EQ(bus.Connections(), 1u);

  TRunCredentials credentials("", 5000);
  // Three mails ask the same credentials object. The first failure must be remembered: 1
  // connection from before plus 1 for the run gives 2, whereas asking anew for each mail would
  // give 1 + 3 = 4.
  for (int mail = 0; mail < 3; ++mail) {
    try {
      credentials.Password(KeyringPasswordAccount());
      ADD_FAILURE() << "a silent keyring, yet a password";
    } catch (const EAccountPasswordUnreachable& error) {
      EXPECT_THAT(error.what(), HasSubstr("Das Passwort des Accounts \"Kasse\" liegt im Schlüsselbund: "
                                          "Schlüsselbund nicht erreichbar (der Sitzungsbus antwortet nicht)"));
    }
  }
  EXPECT_THAT(credentials.Secrets().MissingKeyring(), HasSubstr("der Sitzungsbus antwortet nicht"));
  EXPECT_EQ(bus.Connections(), 2u) << "one more for the whole run";
  // The variable is process-wide, and the bus and its socket vanish with this test, so it is
  // cleared for whatever runs next.
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// Under cron, tokens kept in the session's keyring are out of reach: the message says so
// rather than claiming there was never a sign-in, which stays the message where the file
// has no note of the keyring.
TEST(KeyringUnreachable, TokensOutOfReachNameTheKeyring) {
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  TScratchDir dir;
  const std::string iniPath = dir.File("Velquint.ini");
  TMailAccount account;
  account.Accountname = "Cloud";
  account.OAuth = {.provider = okpOwn, .clientId = "velquint", .tokenUrl = "https://127.0.0.1:1/token"};
  for (const bool noted : {true, false}) {
    // The two rounds differ only in the note standing where the refresh token would be. That note
    // alone decides which of the two messages is right.
    dir.Write("Velquint.ini", std::string("[ACCOUNT-CLOUD]\nSMTPServer=localhost\n") +
                                  (noted ? std::string("OAuthRefreshToken=") + kSecretInKeyring + "\n" : ""));
    // Built anew in each round after the file is written, so the second round cannot reuse what
    // the first one read.
    TRunCredentials credentials(iniPath, 5000);
    try {
      CurrentAccessToken(account, 5000, credentials.Secrets());
      ADD_FAILURE() << "no tokens, yet an access token";
    } catch (const EOAuthSignInNeeded& error) {
      if (noted) {
        EXPECT_THAT(error.Message(), HasSubstr("Schlüsselbund nicht erreichbar (kein Sitzungsbus, etwa unter cron)"));
        EXPECT_THAT(error.Message(), Not(HasSubstr("keine OAuth-Anmeldung")));
      } else {
        EXPECT_THAT(error.Message(), HasSubstr("liegt keine OAuth-Anmeldung vor"));
      }
      EXPECT_THAT(error.Message(), HasSubstr(SignInAgainHint("Cloud")));
    }
  }
}

// The whole program with a keyring password and a bus that never answers: a per-recipient
// run of three mails ends with the cause instead of waiting most of a minute per connection.
TEST(KeyringUnreachable, ASilentBusEndsTheRunWithItsCause) {
  TestPki::Get().TrustInEnvironment();
  SmtpTestServer server;
  TScratchDir dir;
  TSilentBus bus(dir);
  // The child process gets the scratch directory as XDG_CONFIG_HOME and looks for its settings in
  // the velquint directory below it.
  std::filesystem::create_directories(dir.File("velquint"));
  std::ofstream(dir.File("velquint/Velquint.ini"))
      << "[ACCOUNT-Kasse]\nSMTPServer=localhost\nSMTPPort=" << server.Port()
      << "\nSMTPAuthentification=satDefault\nUsername=" << SmtpTestServerOptions::kUser
      << "\nPassword=\nSenderRealname=Anna\nSenderEmail=anna@example.org\nPasswordInKeyring=1\n";
  dir.Write("to.txt", "a@example.org\nb@example.org\nc@example.org\n");
  dir.Write("mail.txt", "Hallo\n");
  const TRunResult run =
      RunVelquint({.arguments = {"/A:Kasse", "/S:Bericht", "/M:" + dir.File("mail.txt"), "/T:" + dir.File("to.txt"),
                                 "/ONEMAILPERRECEIPT"},
                   .workingDirectory = dir.Path(),
                   .environment = {{"XDG_CONFIG_HOME", dir.Path()}, {"DBUS_SESSION_BUS_ADDRESS", bus.Address()}},
                   .timeoutMs = 50000});
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.err, HasSubstr("Schlüsselbund nicht erreichbar (der Sitzungsbus antwortet nicht)"));
  // The password is needed before the mail server is contacted, so a run that cannot get it must
  // not open a single SMTP connection.
  EXPECT_EQ(server.Connections(), 0);
  EXPECT_LE(bus.Connections(), 2u) << "once when the accounts are loaded, once for the run";
}
