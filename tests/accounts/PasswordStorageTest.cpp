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

}  // namespace
