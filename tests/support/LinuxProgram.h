#pragma once
// Running a Linux program to its end (a checking script under /usr/bin/python3, say) and
// taking its exit status and output: on Linux directly, under Wine through the Linux-side
// server starter (tests/win32/server_starter.py), as a Windows program cannot run it there.
//
//   TRunResult r = RunLinuxProgram({"/usr/bin/python3", VQ_SOURCE_DIR "/tests/send/check.py", "mail.eml"},
//                                  dir.Path());
//   EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
//
// Arguments and the working folder may be the test's own paths: under Wine those on drive Z:
// or C: are turned into Linux paths. Paths inside files the program reads are not, so such
// files name paths relative to the working folder.
#include <string>
#include <vector>

#include "tests/support/RunVelquint.h"

// command: the program and its arguments. A program still running after timeoutMs is killed
// (timedOut is set). Throws when the program cannot be run at all.
TRunResult RunLinuxProgram(const std::vector<std::string>& command, const std::string& workingDirectory,
                           int timeoutMs = 120000);
