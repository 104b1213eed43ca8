// The help window: title, version and the help text line by line.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "run/RunState.h"
#include "tests/gui/WindowFixture.h"
#include "windows/qt/unitHelp.h"

namespace {

class HelpWindowTest : public TWindowTest {};

// The click goes through the button's own signal, so this also covers the connection from OK to
// closing the window. Calling close() would pass without it.
TEST_F(HelpWindowTest, ShowsTitleVersionAndClosesOnOK) {
  TfrmHelp& help = *frontEnd->frmHelp();
  run.versionText = "Version 9.8.7.6";  // set again at every show
  help.show();
  EXPECT_EQ(help.windowTitle().toStdString(), "Velquint - Hilfe & Info");
  EXPECT_EQ(help.lbTitle->text().toStdString(), "Velquint");
  EXPECT_EQ(help.lbVersion->text().toStdString(), "Version 9.8.7.6");
  EXPECT_TRUE(help.cmdOK->isDefault());
  EXPECT_EQ(help.cmdOK->text().toStdString(), "&OK");
  help.cmdOK->click();
  EXPECT_FALSE(help.isVisible());
}

TEST_F(HelpWindowTest, TextKeepsEveryLineWithItsBlanks) {
  const QStringList lines = frontEnd->frmHelp()->memoHelp->toPlainText().split('\n');
  // Splitting keeps empty parts, so blank lines count towards the 90 and a line break after the
  // last line would make 91. It has to be an ASSERT because the loop below reads up to index 89.
  ASSERT_EQ(lines.size(), 90);
  const struct {
    int number;  // counted from 1
    const char* text;
  } cases[] = {
      {1, "Beschreibung:"},
      {2, ""},
      {3, "Velquint dient zur Versendung von Emails an beliebig viele Empfänger. Der grosse Vorteil "},
      {16, "- Betreffzeile "},
      {22, ""},
      {33, "Versand "},
      {37, "Ist dieser Parameter angegeben, so wird für jeden Empfänger (gilt nur für das MAILTO-Feld)  "},
      {46, "/S:\"Betreffzeile in Anführungszeichen\""},
      {54, "Hierdurch wird festgelegt, ob der Mailtext als reiner ASCII-Text (\"text/plain\") oder als HTML-Text "},
      {76, "/LOG"},
      {90, "Email nicht automatisch versendet."},
  };
  for (const auto& line : cases) EXPECT_EQ(lines[line.number - 1].toStdString(), line.text) << "line " << line.number;
  EXPECT_TRUE(frontEnd->frmHelp()->memoHelp->isReadOnly());
}

}  // namespace
