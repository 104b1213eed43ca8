// The keyring side of the secret store. Needs a Secret Service on the session bus: the
// ctest entry "keyring" runs these tests in a private D-Bus session with gnome-keyring.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "accounts/AccountStore.h"
#include "accounts/OAuthSession.h"
#include "accounts/SecretStore.h"
#include "platform/ProgramPaths.h"
#include "tests/support/RunVelquint.h"

using testing::HasSubstr;
using testing::Not;

TEST(Keyring, TokensGoToTheKeyringAndLeaveNoCopyInTheFile) {
  if (!MakeKeyringSecretStore()) GTEST_SKIP() << "no Secret Service on the session bus";
  TScratchDir dir;
  IniFilePath = dir.File("Velquint.ini");
  // A sign-in stored while no keyring answered is still found, and moves on the next write.
  ASSERT_TRUE(MakeIniSecretStore()->Write("Konto1", kRefreshTokenName, "rt-from-the-file"));
  const std::unique_ptr<TSecretStore> store = OpenSecretStore();
  EXPECT_EQ(store->Where(), "Schlüsselbund");
  EXPECT_EQ(LoadTokens("konto1", *store).refreshToken, "rt-from-the-file");

  ASSERT_TRUE(SaveTokens("Konto1", {.accessToken = "at-1", .refreshToken = "rt-2", .expiresAt = 12345}, *store));
  const TOAuthTokens loaded = LoadTokens("KONTO1", *store);
  EXPECT_EQ(loaded.refreshToken, "rt-2");
  EXPECT_EQ(loaded.accessToken, "at-1");
  EXPECT_EQ(loaded.expiresAt, 12345);
  EXPECT_THAT(dir.Read("Velquint.ini"), Not(HasSubstr("OAuthRefreshToken=vqs")));
  EXPECT_FALSE(MakeIniSecretStore()->Read("Konto1", kRefreshTokenName).has_value());

  ASSERT_TRUE(SaveTokens("Konto1", {}, *store));
  EXPECT_FALSE(store->Read("Konto1", kRefreshTokenName).has_value()) << "an empty value removes the secret";
}

TEST(Keyring, APasswordChosenForTheKeyringLeavesTheFileEmptyAndComesBack) {
  if (!MakeKeyringSecretStore()) GTEST_SKIP() << "no Secret Service on the session bus";
  TScratchDir dir;
  IniFilePath = dir.File("Velquint.ini");
  TMailAccount account;
  account.Accountname = "Bund";
  account.SMTPPass = "geheim-im-bund";
  account.PasswordInKeyring = true;
  AccountTable = {account};
  SaveAccounts();
  EXPECT_THAT(dir.Read("Velquint.ini"), HasSubstr("Password=\n"));
  EXPECT_THAT(dir.Read("Velquint.ini"), HasSubstr("PasswordInKeyring=1"));
  LoadAccounts();
  ASSERT_EQ(AccountCount(), 1);
  EXPECT_EQ(AccountTable[0].SMTPPass, "geheim-im-bund");
  EXPECT_TRUE(AccountTable[0].PasswordInKeyring);

  // Unticked, the password goes back into the file and the keyring forgets it.
  AccountTable[0].PasswordInKeyring = false;
  SaveAccounts();
  EXPECT_FALSE(MakeKeyringSecretStore()->Read("Bund", "Password").has_value());
  LoadAccounts();
  EXPECT_EQ(AccountTable[0].SMTPPass, "geheim-im-bund");

  // A deleted account takes its keyring entry along.
  AccountTable[0].PasswordInKeyring = true;
  SaveAccounts();
  DeleteAccount("BUND");
  EXPECT_FALSE(MakeKeyringSecretStore()->Read("Bund", "Password").has_value());
}
