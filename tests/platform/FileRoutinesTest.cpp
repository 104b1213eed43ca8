/*
 * Checks the file helpers against real files: path handling, sizes, line splitting, text decoding,
 * temporary files, version values and the program's own directory. Tests that touch the disk work
 * in a scratch directory, and those that depend on environment variables point them there through
 * a scoped object that puts the old value back. Because the environment belongs to the whole
 * process, these tests must not run in parallel threads.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/FileUtils.h"
#include "platform/ProgramPaths.h"
#include "platform/TempFile.h"
#include "platform/TextFile.h"
#include "platform/Version.h"
#include "tests/support/RunVelquint.h"

namespace {

unsigned PermissionsOf(const std::string& path) {
  // Zeroed first, so a path that stat cannot read gives 0 and fails the permission checks.
  struct stat st {};
  ::stat(path.c_str(), &st);
  // The mask drops the file type and keeps the permission bits together with setuid, setgid and
  // sticky.
  return st.st_mode & 07777;
}

// Sets an environment variable for one test and restores it afterwards.
class TScopedEnv {
 public:
  TScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before setenv, which may invalidate the pointer getenv returned. The
    // flag tells a variable that was set but empty from one that was not set at all.
    if (const char* old = std::getenv(name)) old_ = old, hadOld_ = true;
    ::setenv(name, value.c_str(), 1);
  }
  ~TScopedEnv() { hadOld_ ? ::setenv(name_, old_.c_str(), 1) : ::unsetenv(name_); }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  std::string old_;
  bool hadOld_ = false;
};

// The system's separator is added; one already there, of either kind on Windows, is kept.
TEST(FileRoutines, IncludeBackslash) {
#ifdef _WIN32
  const std::string separator = "\\";
  EXPECT_EQ(IncludeBackslash("C:\\Mail\\"), "C:\\Mail\\");
#else
  const std::string separator = "/";
#endif
  EXPECT_EQ(IncludeBackslash(""), "");
  EXPECT_EQ(IncludeBackslash("/opt/velquint"), "/opt/velquint" + separator);
  EXPECT_EQ(IncludeBackslash("/opt/velquint/"), "/opt/velquint/");
}

// Here only '/' separates; a backslash is part of a name.
TEST(FileRoutines, FileNameOfTakesThePartAfterTheLastSlash) {
  const std::pair<std::string, std::string> cases[] = {
      {"/home/u/.config/velquint/Velquint.ini", "Velquint.ini"},
      {"Velquint.ini", "Velquint.ini"},
      {"/", ""},
      {"dir/", ""},
      {"", ""},
      {"C:\\Mail\\Velquint.ini", "C:\\Mail\\Velquint.ini"},
      {"a\\b/c:d", "c:d"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(FileNameOf(path), name) << path;
}

TEST(FileRoutines, FileSizeOfIsZeroForMissingEmptyAndDirectoriesAndDoesNotWrap) {
  TScratchDir dir;
  EXPECT_EQ(FileSizeOf(dir.File("missing")), 0);
  EXPECT_EQ(FileSizeOf(dir.Write("empty", "")), 0);
  // A directory usually has a size of its own on disk, yet it has to count as 0 here.
  EXPECT_EQ(FileSizeOf(dir.Path()), 0);
  EXPECT_EQ(FileSizeOf(dir.Write("three", "abc")), 3);
  // A sparse file of 3 GiB takes no disk space.
  std::string big = dir.Write("big", "");
  std::filesystem::resize_file(big, std::uintmax_t{3} << 30);
  // 3 << 30 is 3221225472, above the 2147483647 a signed 32-bit size can hold.
  EXPECT_EQ(FileSizeOf(big), int64_t{3} << 30);
}

// "\r\n" is one break, not two, and a break ends a line rather than starting another: "a\n" is one
// line, while "\n\n" is two empty ones.
TEST(FileRoutines, SplitLinesAtEveryKindOfBreak) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},           {"a", {"a"}},
      {"a\n", {"a"}},     {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"\n\n", {"", ""}}, {"a\r\n\r\nb\r\n", {"a", "", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
}

TEST(FileRoutines, InputTextFilesAreUtf8ElseWindows1252) {
  TScratchDir dir;
  EXPECT_EQ(ReadTextFileLines(dir.Write("utf8", "Grüße\n")), std::vector<std::string>{"Grüße"});
  // The byte order mark must not stay in the first line, where it would hide the leading slash.
  EXPECT_EQ(ReadTextFileLines(dir.Write("bom", "\xEF\xBB\xBF/a:x\r\n")), std::vector<std::string>{"/a:x"});
  // These bytes are not valid UTF-8, so the file is read as Windows-1252, where 0x80 is the euro
  // sign.
  EXPECT_EQ(ReadTextFileLines(dir.Write("cp1252",
                                        "Gr\xFC\xDF"
                                        "e \x80\r\n")),
            std::vector<std::string>{"Grüße €"});
  // A missing file throws, so it cannot be mistaken for an empty one.
  EXPECT_THROW(ReadTextFileLines(dir.File("missing")), EFileError);
}

TEST(FileRoutines, TempFilesAreNewEmptyPrivateAndNamedVq) {
  TScratchDir dir;
  TScopedEnv tmp("TMPDIR", dir.Path());
  std::string first = MakeTempFileName();
  std::string second = MakeTempFileName();
  ASSERT_FALSE(first.empty());
  EXPECT_NE(first, second);
  for (const std::string& path : {first, second}) {
    // The extra 1 skips the slash between the directory and the name.
    std::string name = path.substr(dir.Path().size() + 1);
    EXPECT_EQ(path.substr(0, dir.Path().size() + 1), dir.Path() + "/");
    EXPECT_EQ(name.substr(0, 3), "$VQ");
    EXPECT_EQ(name.substr(name.size() - 4), ".TMP");
    // The search starts behind the three-character prefix. The first character that is no
    // upper-case hex digit must be the dot of the suffix, four from the end, so only hex digits
    // stand in between.
    EXPECT_EQ(name.find_first_not_of("0123456789ABCDEF", 3), name.size() - 4) << name;
    EXPECT_TRUE(FileExists(path));
    EXPECT_EQ(FileSizeOf(path), 0);
    EXPECT_EQ(PermissionsOf(path), 0600u);
  }
  // Destroyed before the outer object, so TMPDIR goes back to the scratch directory first and then
  // to its original value.
  TScopedEnv missing("TMPDIR", dir.File("missing"));
  EXPECT_EQ(MakeTempFileName(), "");
}

TEST(FileRoutines, VersionValuesOfTheProgramsOwnFile) {
#ifdef _WIN32
  // There the values are the file's version resource, which the program has and the test
  // programs have not.
  const std::string self = VQ_BINARY_DIR "/velquintc.exe";
#else
  const std::string self = ProgramFilePath();
#endif
  EXPECT_EQ(GetVersionValue(self, 2), "1.4.9.0");
  EXPECT_EQ(GetVersionValue(self, 8), "1.4");
  // A number without a value gives an empty string, as does a negative one.
  EXPECT_EQ(GetVersionValue(self, 10), "");
  EXPECT_EQ(GetVersionValue(self, -1), "");
  TScratchDir dir;
  // The version is not handed out for just any file: another existing file gives nothing, the same
  // as a missing one.
  EXPECT_EQ(GetVersionValue(dir.Write("other", "x"), 2), "");
  EXPECT_EQ(GetVersionValue(dir.File("missing"), 2), "");
}

TEST(FileRoutines, ProgramDirectoryFollowsXdgConfigHome) {
  TScratchDir dir;
  {
    TScopedEnv config("XDG_CONFIG_HOME", dir.File("config"));
    // The "config" folder was never made, so the call has to create the missing parents too; the
    // next check reads the mode of what it created.
    EXPECT_EQ(ProgramDirectory(), dir.File("config/velquint"));
    EXPECT_EQ(PermissionsOf(dir.File("config/velquint")), 0700u);
  }
  TScopedEnv home("HOME", dir.File("home"));
  // A relative XDG_CONFIG_HOME has to be ignored, and the path is then built from HOME.
  TScopedEnv relative("XDG_CONFIG_HOME", "relative/ignored");
  EXPECT_EQ(ProgramDirectory(), dir.File("home/.config/velquint"));
  EXPECT_EQ(PermissionsOf(dir.File("home/.config/velquint")), 0700u);
}

}  // namespace
