/*
 * Reads and edits INI files and compares the resulting bytes, since an edit must leave untouched
 * lines, comments and their order as they were. The fixture writes a fresh file for each test;
 * reads go through the path or through a snapshot, and writes through single calls or through one
 * edit that groups several. Names match without regard to case, and the first of several equal
 * sections or keys wins.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/IniProfile.h"
#include "tests/support/RunVelquint.h"

namespace {

// Each oddity is used by some test: blanks around values, a quoted value, an empty one, a repeated
// key, a line without '=', and a second section whose name differs from an earlier one only in
// case.
constexpr const char* kFixture =
    "; kept as it is\n"
    "[Settings]\n"
    "ReadTimeOut = 5000 \n"
    "[Account-Office]\n"
    "SMTPServer=mail.office.example\n"
    "Quoted = \"  padded  \"\n"
    "Empty=\n"
    "dup=first\n"
    "dup=second\n"
    "\n"
    "a line without an equals sign\n"
    "[Second]\n"
    "a=1\n"
    "[ACCOUNT-OFFICE]\n"
    "SMTPServer=shadowed\n";

class IniProfileTest : public testing::Test {
 protected:
  TScratchDir dir;
  // Declared after the scratch directory because members are initialized in that order and this
  // one writes into it.
  std::string path = dir.Write("Velquint.ini", kFixture);
};

unsigned PermissionsOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

TEST_F(IniProfileTest, SectionNamesComeInFileOrderEachOnce) {
  // The last header is missing from the list because it repeats an earlier name in capitals.
  EXPECT_EQ(ReadIniSectionNames(path), (std::vector<std::string>{"Settings", "Account-Office", "Second"}));
  EXPECT_TRUE(ReadIniSectionNames(dir.File("missing.ini")).empty());
  // A key in front of the first header belongs to no section and does not create one.
  EXPECT_TRUE(ReadIniSectionNames(dir.Write("none.ini", "a=1\n; only a comment\n")).empty());
}

TEST_F(IniProfileTest, ReadsIgnoreCaseTrimAndUnquote) {
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"SETTINGS", "readtimeout", "5000"},
      {"account-office", "SMTPSERVER", "mail.office.example"},  // the first of two same-named sections
      {"Account-Office", "Quoted", "  padded  "},
      {"Account-Office", "Empty", "default"},
      {"Account-Office", "dup", "first"},
      {"Account-Office", "a", "default"},  // a key of the next section
      {"Second", "a", "1"},
      {"Missing", "a", "default"},
  };
  for (const Case& c : cases) {
    // An empty value gives the default just as a missing key does, and the search ends at the next
    // header, so a key of a later section is not found.
    EXPECT_EQ(ReadIniValue(path, c.section, c.key, "default"), c.expected) << c.section << "/" << c.key;
  }
  EXPECT_EQ(ReadIniValue(dir.File("missing.ini"), "Settings", "ReadTimeOut", "3000"), "3000");
}

TEST_F(IniProfileTest, ASnapshotReadsTheFileAsItWasWhenMade) {
  TIniSnapshot snapshot(path);
  // Overwrites the file behind the snapshot, which must go on answering from what it read before.
  dir.Write("Velquint.ini", "[Second]\na=2\n");
  EXPECT_EQ(snapshot.Value("second", "A", "default"), "1");
  EXPECT_EQ(snapshot.Value("Account-Office", "Empty", "default"), "default");
  EXPECT_EQ(snapshot.SectionNames(), (std::vector<std::string>{"Settings", "Account-Office", "Second"}));
  EXPECT_EQ(TIniSnapshot(path).Value("Second", "a", "default"), "2");  // the next one sees the edit
  EXPECT_EQ(TIniSnapshot(dir.File("missing.ini")).Value("Second", "a", "default"), "default");
}

TEST_F(IniProfileTest, WritesReplaceInPlaceOrAppend) {
  // The value changes in place, but the key keeps the spelling it has in the file.
  EXPECT_TRUE(WriteIniValue(path, "ACCOUNT-OFFICE", "smtpserver", "new.example"));
  // A new key goes behind the last key of its section, before the blank line and the line without
  // '='.
  EXPECT_TRUE(WriteIniValue(path, "account-office", "Username", "ich"));
  // A new section goes to the end of the file, set off by a blank line.
  EXPECT_TRUE(WriteIniValue(path, "Neu", "Key", "Wert"));
  EXPECT_EQ(dir.Read("Velquint.ini"),
            "; kept as it is\n"
            "[Settings]\n"
            "ReadTimeOut = 5000 \n"
            "[Account-Office]\n"
            "SMTPServer=new.example\n"
            "Quoted = \"  padded  \"\n"
            "Empty=\n"
            "dup=first\n"
            "dup=second\n"
            "Username=ich\n"
            "\n"
            "a line without an equals sign\n"
            "[Second]\n"
            "a=1\n"
            "[ACCOUNT-OFFICE]\n"
            "SMTPServer=shadowed\n"
            "\n"
            "[Neu]\n"
            "Key=Wert\n");
#ifndef _WIN32  // no file modes on Windows (cmake/WindowsTests.cmake)
  // The file existed before, so writing has to restrict its permissions as well, not only creating
  // it.
  EXPECT_EQ(PermissionsOf(path), 0600u);
#endif
}

TEST_F(IniProfileTest, WriteCreatesTheFileWithOwnerOnlyPermissions) {
  std::string created = dir.File("new.ini");
  EXPECT_TRUE(WriteIniValue(created, "S", "k", "v"));
  // The first section of a new file has no blank line in front of it.
  EXPECT_EQ(dir.Read("new.ini"), "[S]\nk=v\n");
  EXPECT_EQ(PermissionsOf(created), 0600u);
}

TEST_F(IniProfileTest, ValuesComeBackExactlyOrAreRefused) {
  // Reading trims blanks and removes one pair of quotes, so values that start or end with either
  // must be written in a form that survives this.
  for (const char* value : {" leading", "trailing ", "\"quoted\"", "\"", "", "a=b;c", "Grüße"}) {
    EXPECT_TRUE(WriteIniValue(path, "Second", "v", value)) << value;
    EXPECT_EQ(ReadIniValue(path, "Second", "v", ""), value);
  }
  const std::string before = dir.Read("Velquint.ini");
  // A line break in a value would start a new line, and "[Evil]" would then be read as a header. A
  // NUL and bytes that are not valid UTF-8 are refused too.
  for (std::string value :
       {std::string("a\nb"), std::string("a\r[Evil]"), std::string("a\0b", 3), std::string("\xFC")}) {
    EXPECT_FALSE(WriteIniValue(path, "Second", "v", value));
  }
  // A key containing '=' would be split at the wrong place when read back.
  EXPECT_FALSE(WriteIniValue(path, "Second", "k=ey", "v"));
  EXPECT_FALSE(WriteIniValue(path, "Sec\nond", "key", "v"));
  // Refused writes must leave the file unchanged down to the last byte.
  EXPECT_EQ(dir.Read("Velquint.ini"), before);
}

TEST_F(IniProfileTest, EraseRemovesEveryHeaderOfTheSection) {
  EXPECT_TRUE(EraseIniSection(path, "ACCOUNT-office"));
  // Both headers are gone with everything below them up to the next header, including the blank
  // line and the line without '='.
  EXPECT_EQ(dir.Read("Velquint.ini"),
            "; kept as it is\n"
            "[Settings]\n"
            "ReadTimeOut = 5000 \n"
            "[Second]\n"
            "a=1\n");
  // With nothing left to erase the result is false, and a missing file counts the same.
  EXPECT_FALSE(EraseIniSection(path, "Account-Office"));
  EXPECT_FALSE(EraseIniSection(dir.File("missing.ini"), "Second"));
}

TEST_F(IniProfileTest, WindowsLineBreaksAndEncodingAreKept) {
  std::string windows = dir.Write("win.ini", "[S]\r\nName=M\xFCller\r\n");
  EXPECT_EQ(ReadIniValue(windows, "S", "Name", ""), "Müller");
  EXPECT_TRUE(WriteIniValue(windows, "S", "Port", "25"));
  // The new line takes over the file's "\r\n". The name, read from a single Windows-1252 byte, is
  // now stored as UTF-8.
  EXPECT_EQ(dir.Read("win.ini"), "[S]\r\nName=Müller\r\nPort=25\r\n");
}

TEST_F(IniProfileTest, AFileThatCannotBeReadIsNotReplaced) {
  // A directory in the file's place makes reading fail for a reason other than a missing file, and
  // only a missing file may be treated as empty.
  ASSERT_EQ(::mkdir(dir.File("dir.ini").c_str(), 0700), 0);
  EXPECT_FALSE(WriteIniValue(dir.File("dir.ini"), "S", "k", "v"));
  EXPECT_EQ(ReadIniValue(dir.File("dir.ini"), "S", "k", "d"), "d");
  // The edit reports failure even though its callback would return true.
  EXPECT_FALSE(EditIniFile(dir.File("dir.ini"), [](TIniFile& ini) {
    ini.Write("S", "k", "v");
    return true;
  }));
}

// Keys added to earlier sections move the later ones; each write must still find its section.
TEST(IniEdit, WritesAndErasesAcrossSectionsInOneEdit) {
  TScratchDir dir;
  const std::string path = dir.Write("e.ini", "[A]\na=1\n[B]\nb=1\n[C]\nc=1\n");
  EXPECT_TRUE(EditIniFile(path, [](TIniFile& ini) {
    // Moves [B] and [C] down by one line, so positions found before this write no longer hold for
    // the later ones.
    ini.Write("A", "a2", "2");
    ini.Write("b", "b2", "2");
    ini.Write("D", "d", "1");
    // Goes back to an earlier section after a new one was added at the end, and must land behind
    // a2.
    ini.Write("A", "a3", "3");
    ini.Write("c", "c", "9");
    ini.Write("D", "d2", "2");
    // Takes b2, added in this same edit, away together with the section.
    return ini.EraseSection("B");
  }));
  // The key c was replaced rather than added, and the blank line before [D] comes from creating
  // that section.
  EXPECT_EQ(dir.Read("e.ini"), "[A]\na=1\na2=2\na3=3\n[C]\nc=9\n\n[D]\nd=1\nd2=2\n");

  // An edit that changes nothing creates no file.
  EXPECT_TRUE(EditIniFile(dir.File("none.ini"), [](TIniFile& ini) { return ini.EraseSection("A"); }));
  EXPECT_FALSE(std::filesystem::exists(dir.File("none.ini")));
}

}  // namespace
