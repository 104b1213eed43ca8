// The progress window: status text, bar positions and cancelling by closing it.
#include <QLabel>
#include <QProgressBar>

#include "tests/gui/WindowFixture.h"
#include "windows/qt/unitMain.h"
#include "windows/qt/unitProcess.h"

namespace {

class ProgressWindowTest : public TWindowTest {};

TEST_F(ProgressWindowTest, CreatedHiddenWithTitleAndEmptyStatus) {
  TfrmProcess& process = *frontEnd->frmProcess();
  EXPECT_FALSE(process.isVisible());
  EXPECT_EQ(process.windowTitle().toStdString(), "Velquint - Übertragungsfortschritt");
  EXPECT_TRUE(process.lbStatus->text().isEmpty());
}

TEST_F(ProgressWindowTest, BarPositions) {
  TfrmProcess& process = *frontEnd->frmProcess();
  frontEnd->SetProgressMaximum(4000);
  frontEnd->ShowProgress("Sende ... (1000 Bytes  von 4000 gesendet)", 1000);
  EXPECT_EQ(process.ProgressBar1->value(), 1000);
  EXPECT_EQ(process.lbStatus->text().toStdString(), "Sende ... (1000 Bytes  von 4000 gesendet)");
  frontEnd->ShowProgress("Connected", 0);  // 0 leaves the bar where it is
  EXPECT_EQ(process.ProgressBar1->value(), 1000);
  // QProgressBar ignores a value outside its range, so 5000 has to be cut to 4000 on the way;
  // passed on as it is, it would leave the bar at 1000.
  frontEnd->ShowProgress("", 5000);  // beyond the maximum: full
  EXPECT_EQ(process.ProgressBar1->value(), 4000);
  EXPECT_TRUE(process.lbStatus->text().isEmpty());
  frontEnd->SetProgressMaximum(10);  // a new mail starts at 0
  EXPECT_EQ(process.ProgressBar1->value(), 0);
  EXPECT_EQ(process.ProgressBar1->maximum(), 10);
}

TEST_F(ProgressWindowTest, SendRunSwapsWindowsAndHiddenBarStaysHidden) {
  TfrmMain& main = *frontEnd->frmMain();
  TfrmProcess& process = *frontEnd->frmProcess();
  main.show();
  frontEnd->BeginSendRun();
  EXPECT_FALSE(main.isVisible());
  EXPECT_TRUE(process.isVisible());
  frontEnd->HideProgressBar();
  // Neither a new maximum nor the next run may bring the hidden bar back.
  frontEnd->SetProgressMaximum(100);
  frontEnd->EndSendRun();
  EXPECT_FALSE(process.isVisible());
  frontEnd->BeginSendRun();
  // isHidden() asks for the bar's own flag. isVisible() would also be false merely because the
  // window around it is not shown.
  EXPECT_TRUE(process.ProgressBar1->isHidden());
  frontEnd->EndSendRun();
}

TEST_F(ProgressWindowTest, ClosingRunsTheCancelActionOnlyWhileSet) {
  TfrmProcess& process = *frontEnd->frmProcess();
  int cancelled = 0;
  frontEnd->BeginSendRun();
  frontEnd->SetCancelAction([&] { ++cancelled; });
  EXPECT_TRUE(process.close());
  EXPECT_EQ(cancelled, 1);
  EXPECT_FALSE(process.isVisible());

  // Closing has hidden the window, so a new run shows it again for the second close.
  frontEnd->BeginSendRun();
  frontEnd->SetCancelAction(nullptr);
  EXPECT_TRUE(process.close());
  // Still 1: with the action cleared, the window closes as before but nothing is called.
  EXPECT_EQ(cancelled, 1);
  frontEnd->EndSendRun();
}

TEST_F(ProgressWindowTest, AnErrorInTheCancelActionIsShownNotThrown) {
  frontEnd->BeginSendRun();
  // close() reaches the action through Qt's event handling, which an exception must not pass
  // through. It has to be caught there and shown as a box.
  frontEnd->SetCancelAction([] { throw std::runtime_error("socket gone"); });
  // The error box opens within this call. No answer is queued, so the answerer presses its default
  // button, and the window closes in spite of the error.
  EXPECT_TRUE(frontEnd->frmProcess()->close());
  EXPECT_EQ(answerer.seen, (std::vector<TSeenBox>{{"Velquint - Fehler", "socket gone"}}));
  frontEnd->EndSendRun();
}

}  // namespace
