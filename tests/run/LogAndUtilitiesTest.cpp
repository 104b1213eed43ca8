/*
 * Checks how log lines are built and stored, how delimited text is split, how attachments are
 * ordered and where message boxes go. A log line grows in steps: a time becomes a stamp, stamp and
 * text become one line, and that line is appended to a file in the test's scratch folder. The
 * fixture also supplies a recording user interface, which notes calls and boxes and returns a
 * preset answer.
 */
#include <sys/stat.h>

#include <regex>

#include "run/LogFile.h"
#include "run/Utilities.h"
#include "tests/app/AppTestFixture.h"

namespace {

class LogAndUtilitiesTest : public AppTest {};

// Months count from 0, so 11 is December; the weekday field stays 0 and must not be relied on.
std::tm At(int hour, int minute, int second) {
  std::tm time{};
  time.tm_year = 2024 - 1900;
  time.tm_mon = 11;
  time.tm_mday = 14;
  time.tm_hour = hour;
  time.tm_min = minute;
  time.tm_sec = second;
  return time;
}

TEST(LogLine, TimeStampIsShortDateAndLongTimeWithTheDateAloneAtMidnight) {
  constexpr TDateRegion c = TDateRegion::Neutral;
  EXPECT_EQ(LogTimeStamp(At(9, 5, 7), c), "12/14/24 09:05:07");
  EXPECT_EQ(LogTimeStamp(At(0, 0, 0), c), "12/14/24");
  EXPECT_EQ(LogTimeStamp(At(0, 0, 1), c), "12/14/24 00:00:01");
}

TEST(LogLine, TextFollowsTheSeparatorAndCannotBreakTheLine) {
  EXPECT_EQ(FormatLogLine("12/14/24", ""), "12/14/24 : \n");
  EXPECT_EQ(FormatLogLine("12/14/24", "  Starte SendMail"), "12/14/24 :   Starte SendMail\n");
  // CR and LF each become one blank, so the pair leaves two and the closing line feed stays the
  // only one.
  EXPECT_EQ(FormatLogLine("12/14/24", "550 no\r\n12/14/24 : forged"), "12/14/24 : 550 no  12/14/24 : forged\n");
}

TEST_F(LogAndUtilitiesTest, WriteLogAppendsOneLinePerCallToAPrivateFile) {
  ASSERT_EQ(::mkdir(dir.File("velquint").c_str(), 0700), 0);
  dir.Write("velquint/Logfile.log", "old line\n");
  WriteLog("first");
  WriteLog("");
  EXPECT_EQ(LogFilePath(), dir.File("velquint/Logfile.log"));
  std::string log = dir.Read("velquint/Logfile.log");
  // The match must cover the whole file, so it also proves that the old line survived and nothing
  // follows the third.
  EXPECT_TRUE(std::regex_match(log, std::regex("old line\n[^\n]+ : first\n[^\n]+ : \n"))) << log;

  ::unlink(LogFilePath().c_str());
  // With the file gone, WriteLog has to create it, and the mode checked below is the one it chose
  // itself.
  WriteLog("new");
  struct stat st {};
  ASSERT_EQ(::stat(LogFilePath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A delimiter between two toggles is plain text, and the toggles stay in the item: "#a,b#,c"
// splits only at its second comma. An unclosed toggle protects the rest of the text.
TEST_F(LogAndUtilitiesTest, SplitTextHonoursTheToggleAndKeepsEmptyItems) {
  struct Case {
    const char* text;
    std::vector<std::string> items;
  } cases[] = {
      {"a,b", {"a", "b"}}, {"#a,b#,c", {"#a,b#", "c"}}, {"", {""}},
      {"a,", {"a", ""}},   {",,", {"", "", ""}},        {"#a,b", {"#a,b"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> list = {"stale"};
    ui.calls.clear();
    EXPECT_EQ(SplitText(c.text, ',', '#', list), static_cast<int32_t>(c.items.size())) << c.text;
    EXPECT_EQ(list, c.items) << c.text;
    // Messages are processed once per character: three times for "a,b", not at all for empty text.
    EXPECT_EQ(ui.CountOf("ProcessMessages"), static_cast<int>(std::string(c.text).size()));
  }
}

TEST_F(LogAndUtilitiesTest, AttachmentsStaySortedIgnoringCaseWithDuplicates) {
  TMailRequest request;
  for (const char* path : {"b.txt", "A.txt", "a.txt", "C.txt", "b.txt"}) AddAttachment(request, path);
  // Equal names keep the order in which they were added: "A.txt" came before "a.txt". Plain byte
  // order would have put "C.txt" ahead of "a.txt".
  EXPECT_EQ(request.attachments, (std::vector<std::string>{"A.txt", "a.txt", "b.txt", "b.txt", "C.txt"}));
}

TEST_F(LogAndUtilitiesTest, MessageBoxesGoToTheUserInterface) {
  ui.answer = kAnswerYes;
  ShowMessageBox("Text", "Titel");
  EXPECT_EQ(AskQuestion("Frage?", "Velquint - Sicherheitsabfrage", kStyleYesNo), kAnswerYes);
  ASSERT_EQ(ui.boxes.size(), 2u);
  EXPECT_FALSE(ui.boxes[0].question);
  EXPECT_EQ(ui.boxes[1].style, kStyleYesNo);
}

}  // namespace
