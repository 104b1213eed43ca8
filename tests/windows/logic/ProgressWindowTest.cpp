// The progress window's logic: the bar within its maximum, the status line, and the cancel
// action run by closing the window only while it is set.
#include <gmock/gmock.h>

#include <climits>

#include "tests/windows/logic/FakeView.h"
#include "windows/logic/ProgressWindow.h"

namespace {

using C = TProgressControl;

class TFakeProgressView : public TFakeView<C, TProgressWindowView> {
 public:
  void ProcessMessages() override { calls.push_back("ProcessMessages"); }
};

TEST(ProgressWindowLogic, BarStaysWithinItsMaximum) {
  TFakeProgressView view;
  TProgressWindow progress(view);
  progress.FormCreate();
  EXPECT_EQ(view.title, "Velquint - Übertragungsfortschritt");
  EXPECT_EQ(view[C::ProgressBar1].maximum, 100);
  const struct {
    int64_t maximum;  // -1: unchanged
    int position;
    int bar;
    int barMaximum;
  } steps[] = {
      {4000, 1000, 1000, 4000},
      {-1, 0, 1000, 4000},     // 0 leaves the bar where it is
      {-1, 5000, 4000, 4000},  // beyond the maximum: full
      {10, 0, 0, 10},          // a new mail starts at 0
      {int64_t{1} << 40, 7, 7, INT_MAX},
      {-5, 3, 0, 0},
  };
  for (const auto& step : steps) {
    if (step.maximum != -1) progress.SetProgressMaximum(step.maximum);
    view.calls.clear();
    progress.ShowProgress("Sende ...", step.position);
    EXPECT_EQ(view[C::ProgressBar1].position, step.bar) << step.maximum << " " << step.position;
    EXPECT_EQ(view[C::ProgressBar1].maximum, step.barMaximum);
    EXPECT_EQ(view[C::lbStatus].text, "Sende ...");
    EXPECT_THAT(view.calls, ::testing::ElementsAre("ProcessMessages")) << "the window stays responsive";
  }
  progress.HideProgressBar();
  EXPECT_FALSE(view[C::ProgressBar1].visible);
}

TEST(ProgressWindowLogic, ClosingCancelsOnlyWhileAnActionIsSet) {
  TFakeProgressView view;
  TProgressWindow progress(view);
  int cancelled = 0;
  progress.Closing();
  progress.SetCancelAction([&] { ++cancelled; });
  progress.Closing();
  progress.SetCancelAction({});
  progress.Closing();
  EXPECT_EQ(cancelled, 1);
}

}  // namespace
