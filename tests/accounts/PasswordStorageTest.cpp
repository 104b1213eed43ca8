#include <gtest/gtest.h>

#include <random>

#include "accounts/PasswordScrambler.h"
#include "accounts/StoredPassword.h"
#include "platform/IniFile.h"

namespace {

std::string AllByteValues() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

TEST(PasswordScrambler, IsItsOwnInverseOverAllByteValues) {
  const std::string bytes = AllByteValues();
  for (size_t start = 0; start < bytes.size(); start += 255) {
    std::string text = bytes.substr(start, 255);
    std::string scrambled = ScramblePassword(kPasswordKey, text);
    EXPECT_EQ(scrambled.size(), text.size());
    EXPECT_NE(scrambled, text);
    EXPECT_EQ(ScramblePassword(kPasswordKey, scrambled), text);
  }
  EXPECT_EQ(ScramblePassword(kPasswordKey, ""), "");
}

TEST(PasswordScrambler, KeepsAtMost255Bytes) {
  std::string text(300, 'x');
  EXPECT_EQ(ScramblePassword(kPasswordKey, ScramblePassword(kPasswordKey, text)), std::string(255, 'x'));
}

// Every password must survive the way into an INI value and back, whatever its bytes.
void ExpectStoredAndReadBack(const std::string& password) {
  std::string stored = PasswordToIni(password);
  ASSERT_TRUE(TIniFile::CanStore("S", "Password", stored));
  TIniFile ini;
  ini.Write("S", "Password", stored);
  TIniFile reread(ini.Text());
  EXPECT_EQ(PasswordFromIni(reread.Read("S", "Password").value_or("")), password);
}

TEST(StoredPassword, EveryBytePasswordSurvivesTheIniFile) {
  for (int b = 0; b < 256; ++b) ExpectStoredAndReadBack(std::string(1, static_cast<char>(b)));
  std::mt19937 random(4711);
  for (int i = 0; i < 200; ++i) {
    std::string password(random() % 256, '\0');
    for (char& c : password) c = static_cast<char>(random());
    ExpectStoredAndReadBack(password);
  }
  ExpectStoredAndReadBack(AllByteValues().substr(0, 255));
  ExpectStoredAndReadBack("");
}

TEST(StoredPassword, PlainLookingPasswordsStayScrambledAndUnescaped) {
  std::string stored = PasswordToIni("Geheim123");
  EXPECT_NE(stored, "Geheim123");
  EXPECT_EQ(stored.find("hex:"), std::string::npos);
  // A scrambled text that starts with the marker must not be mistaken for the hex form.
  std::string markerPassword = ScramblePassword(kPasswordKey, "hex:41");
  EXPECT_EQ(PasswordFromIni(PasswordToIni(markerPassword)), markerPassword);
}

// Values as files of today hold them, written by the program or by hand, read as they always
// have: the clear texts are the scrambler's inverse of the bytes shown.
TEST(StoredPassword, ValuesOfTodayReadAsBefore) {
  const struct {
    const char* stored;
    const char* password;
  } passwords[] = {
      {"Xzwzvr", "Geheim"},    // scrambled text as it stands
      {"", ""},                //
      {"hex:7e157d", "a\nb"},  // the hex form of a line break
      {"hex:7E157D", "a\nb"},  // upper-case digits
      {"hex:206720", "?x?"},   // blanks at the ends
      {"hex:5", "wzg%*"},      // odd digits: a scrambled text that looks like the form
      {"hex:zz", "wzg%ee"},    // no digits: the same
      {"vqs:4a", "inl%+~"},    // the secrets' marker means nothing in a password
  };
  for (const auto& c : passwords) EXPECT_EQ(PasswordFromIni(c.stored), c.password) << c.stored;

  const struct {
    const char* stored;
    const char* secret;
  } secrets[] = {
      {"vqs:4b70747a71322e", "Token-1"},   //
      {"vqs:4b70747a71322e7", "Token-1"},  // a last odd digit is left out
      {"Token-1", "Token-1"},              // written by hand, in clear
      {"hex:7e157d", "hex:7e157d"},        // the passwords' marker means nothing in a secret
      {"vqs:", ""},                        //
      {"vqs:im-Schluesselbund", ""},       // the note that the keyring has it
      {"vqs:4B70747A71322E", ""},          // upper-case digits were never written
  };
  for (const auto& c : secrets) EXPECT_EQ(SecretFromIni(c.stored), c.secret) << c.stored;
  const std::string longSecret(300, '\xC4');
  std::string longStored = "vqs:";
  for (int i = 0; i < 300; ++i) longStored += "db";
  EXPECT_EQ(SecretFromIni(longStored), longSecret);
  EXPECT_EQ(SecretToIni(longSecret), longStored);
}

TEST(StoredPassword, ValuesAreWrittenInTheFormsOfToday) {
  EXPECT_EQ(PasswordToIni("Geheim"), "Xzwzvr");
  EXPECT_EQ(PasswordToIni("a\nb"), "hex:7e157d");
  EXPECT_EQ(PasswordToIni("?x?"), "hex:206720");
  EXPECT_EQ(PasswordToIni("wzg%*"), "hex:6865783a35");  // scrambles to a text starting "hex:"
  EXPECT_EQ(SecretToIni("Token-1"), "vqs:4b70747a71322e");
  EXPECT_EQ(SecretToIni(""), "vqs:");
}

}  // namespace
