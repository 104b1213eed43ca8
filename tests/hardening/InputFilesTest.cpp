// Input files a run cannot use: recipient lines that give no address, files that are no
// regular files, text files beyond the size limit. The real binary stops before it
// connects, names the file and the reason, and exits with 1.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "platform/InputFile.h"
#include "tests/hardening/BatchRun.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestPki.h"

namespace {

struct InputCase {
  const char* name;
  std::vector<std::string> arguments;  // besides /A:Test and /S:Test
  std::vector<std::string> expected;   // parts of the message on stderr
  std::function<void(TScratchDir&)> prepare = [](TScratchDir&) {};
};

void MakeFifo(TScratchDir& dir) { ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0); }

// Sparse: one byte beyond the limit costs no disk space.
void MakeOversized(TScratchDir& dir) {
  dir.Write("big.txt", "a@x.test\n");
  std::filesystem::resize_file(dir.File("big.txt"), kMaxInputTextBytes + 1);
}

constexpr const char* kBody = "/M:mail.txt";
constexpr const char* kTo = "/T:to.txt";
const std::string kTooLarge = "ist mit " + std::to_string(kMaxInputTextBytes + 1) + " Bytes zu groß";

TEST(InputFiles, UnusableInputStopsTheRunBeforeItConnects) {
  // clang-format off
  const InputCase cases[] = {
      {"unclosed quote in the To list",
       {kBody, "/T:bad.txt"},
       {"(MAILTO:) \"bad.txt\"", "Zeile 2 ergibt keine verwendbare Adresse", "\"Mueller <b@x.test>"},
       [](TScratchDir& dir) { dir.Write("bad.txt", "c@x.test\n\"Mueller <b@x.test>\n"); }},
      {"unclosed parenthesis between two good CC lines, through a parameter file",
       {"/P:p.txt"},
       {"(CC:) \"bad.txt\"", "Zeile 2 ergibt keine verwendbare Adresse", "Mueller (Sales <b@x.test>"},
       [](TScratchDir& dir) {
         dir.Write("bad.txt", "c@x.test\nMueller (Sales <b@x.test>\nd@x.test\n");
         dir.Write("p.txt", "/A:Test\n/S:Test\n/M:mail.txt\n/T:to.txt\n/C:bad.txt\n");
       }},
      {"only a name in the BCC list", {kBody, kTo, "/B:bad.txt"}, {"(BCC:) \"bad.txt\"", "Zeile 1"},
       [](TScratchDir& dir) { dir.Write("bad.txt", "Mueller (Sales) <>\n"); }},
      {"FIFO as mail text", {"/M:fifo", kTo}, {"\"fifo\" ist eine Pipe (FIFO)"}, MakeFifo},
      {"FIFO as attachment", {kBody, kTo, "/D:att.txt"}, {"\"fifo\" ist eine Pipe (FIFO)"},
       [](TScratchDir& dir) {
         MakeFifo(dir);
         dir.Write("att.txt", "fifo\n");
       }},
      {"device as mail text", {"/M:/dev/zero", kTo}, {"\"/dev/zero\" ist eine Gerätedatei"}},
      {"device as recipient list", {kBody, "/T:/dev/zero"}, {"\"/dev/zero\" ist eine Gerätedatei"}},
      {"device as parameter file", {"/P:/dev/zero"}, {"\"/dev/zero\" ist eine Gerätedatei"}},
      {"device as attachment", {kBody, kTo, "/D:att.txt"}, {"\"/dev/zero\" ist eine Gerätedatei"},
       [](TScratchDir& dir) { dir.Write("att.txt", "/dev/zero\n"); }},
      {"pseudo file as attachment", {kBody, kTo, "/D:att.txt"}, {"\"/proc/self/status\" meldet die Größe 0"},
       [](TScratchDir& dir) { dir.Write("att.txt", "/proc/self/status\n"); }},
      {"oversized mail text", {"/M:big.txt", kTo}, {"\"big.txt\"", kTooLarge.c_str()}, MakeOversized},
      {"oversized recipient list", {kBody, "/T:big.txt"}, {"\"big.txt\"", kTooLarge.c_str()}, MakeOversized},
  };
  // clang-format on
  ScriptedServer server(ServerScript::Happy());
  for (const InputCase& c : cases) {
    SCOPED_TRACE(c.name);
    TBatchRun run({.port = server.Port()});
    c.prepare(run.dir);
    std::vector<std::string> arguments = {"/A:Test", "/S:Test"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    // A blocking open of a FIFO without a writer would never return: completing is the proof.
    TRunResult result = RunVelquint({.arguments = arguments,
                                     .workingDirectory = run.dir.Path(),
                                     .environment = {{"XDG_CONFIG_HOME", run.dir.Path()}}});
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 1);
    for (const std::string& part : c.expected) EXPECT_NE(result.err.find(part), std::string::npos) << result.err;
  }
  EXPECT_EQ(server.SessionCount(), 0u);
}

// A script saved in Windows-1252 passes its umlauts as single bytes; they must arrive as
// the letters they are, as they do from a parameter file.
TEST(InputFiles, CommandLineTextInWindows1252IsReadLikeAFile) {
  TestPki::Get().TrustInEnvironment();
  ScriptedServer server(ServerScript::Happy());
  TBatchRun run({.port = server.Port()});
  TRunResult result = RunVelquint({.arguments = {"/A:Test",
                                                 "/S:Gr\xFC\xDF"
                                                 "e \x80",
                                                 "/M:mail.txt", "/T:to.txt"},
                                   .workingDirectory = run.dir.Path(),
                                   .environment = {{"XDG_CONFIG_HOME", run.dir.Path()}}});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(server.Messages().size(), 1u);
  const std::string mail = server.Messages()[0];
  // "Grüße €" in UTF-8.
  EXPECT_NE(mail.find("\r\nSubject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe_=E2=82=AC?=\r\n"), std::string::npos) << mail;
}

}  // namespace
