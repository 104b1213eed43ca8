// The real executable with a display: it loads the window module (which takes the core
// from the executable) and runs the windows; Qt's offscreen platform stands in for the display.
#include <gtest/gtest.h>

#include "tests/support/RunVelquint.h"

namespace {

TRunOptions WithDisplay(std::vector<std::string> arguments, const TScratchDir& dir, int timeoutMs) {
  return {.arguments = std::move(arguments),
          .workingDirectory = dir.Path(),
          .environment = {{"DISPLAY", ":99"}, {"QT_QPA_PLATFORM", "offscreen"}, {"XDG_CONFIG_HOME", dir.Path()}},
          .timeoutMs = timeoutMs};
}

TEST(WindowModule, InteractiveRunShowsTheMainWindowUntilItIsClosed) {
  TScratchDir dir;
  const TRunResult run = RunVelquint(WithDisplay({}, dir, 3000));
  // Without the module the run would have ended at once, saying that it needs a display.
  EXPECT_TRUE(run.timedOut) << "exit " << run.exitCode << ": " << run.err;
  EXPECT_EQ(run.err.find("Velquint:"), std::string::npos) << run.err;
}

TEST(WindowModule, SilentBatchRunWithUnusableParametersEndsWithoutAnyBox) {
  TScratchDir dir;
  const TRunResult run = RunVelquint(WithDisplay({"/SILENT", "/A:nobody"}, dir, 20000));
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err.find("Velquint:"), std::string::npos) << run.err;
}

}  // namespace
