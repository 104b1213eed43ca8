#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

#include "platform/ChildProcess.h"

namespace {

struct TRun {
  std::string output;
  TChildExit end;
};

// Waits for the program's end without a limit, then collects what is left in the pipe.
TRun RunToEnd(const std::vector<std::string>& argv) {
  TChildProcess child;
  EXPECT_EQ(child.Start(argv), TChildStart::Started);
  TRun run;
  while (!child.Wait(std::nullopt, run.output).ended) {
  }
  run.end = child.EndAndReap();
  while (child.ReadAvailable(run.output)) {
  }
  return run;
}

}  // namespace

// What every system's version must report: the output, an exit status, a signal, a missing program.
TEST(ChildProcess, ReportsOutputAndHowTheProgramEnded) {
  const TRun printed = RunToEnd({"printf", "eins\nzwei\n"});
  EXPECT_EQ(printed.output, "eins\nzwei\n");
  EXPECT_EQ(printed.end.code, 0);
  EXPECT_EQ(printed.end.signal, 0);

  EXPECT_EQ(RunToEnd({"sh", "-c", "exit 3"}).end.code, 3);
  const TRun killed = RunToEnd({"sh", "-c", "kill -TERM $$"});
  EXPECT_EQ(killed.end.signal, SIGTERM);
  EXPECT_EQ(killed.end.code, -1);
  EXPECT_EQ(RunToEnd({"velquint-no-such-program"}).end.code, 127);
  // No shell: the words reach the program as they are.
  EXPECT_EQ(RunToEnd({"echo", "a;b", "$HOME"}).output, "a;b $HOME\n");
}

TEST(ChildProcess, AWaitEndsAtTheDeadlineAndTheEndKillsTheProgram) {
  TChildProcess child;
  ASSERT_EQ(child.Start({"sh", "-c", "echo da; exec sleep 600"}), TChildStart::Started);
  std::string output;
  const TChildDeadline deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  TChildWait waited;
  while (!(waited = child.Wait(deadline, output)).timedOut) {
    ASSERT_FALSE(waited.ended);
  }
  EXPECT_EQ(output, "da\n");
  EXPECT_EQ(child.EndAndReap().signal, SIGKILL);  // ended by the kill, not after its ten minutes
}
