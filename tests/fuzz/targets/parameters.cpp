#include "app/Parameters.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "accounts/Account.h"
#include "platform/AsciiText.h"
#include "platform/VqStream.h"
#include "run/RunState.h"
#include "tests/fuzz/FuzzTarget.h"
#include "tests/support/RecordingFrontEnd.h"
#include "tests/support/RunVelquint.h"

namespace {

// Files a parameter file can name, in a directory of their own.
const TScratchDir& Files() {
  static TScratchDir dir;
  static bool filled = [] {
    dir.Write("mail.txt", "Hallo,\r\n\r\nGruß\r\n");
    dir.Write("to.txt", " a@example.org \n\nb@example.org;c@example.org\n");
    dir.Write("blank.txt", "  \r\n\t\r\n");
    dir.Write("list.txt", "mail.txt\nmissing.txt\n\nto.txt\n");
    return true;
  }();
  (void)filled;
  return dir;
}

// Values are paths: keep them inside the scratch directory (no absolute path, no "..").
// A line's value starts at its fourth character, so a '/' from there on could begin one.
bool StaysInside(std::string_view input) {
  if (input.find("..") != std::string_view::npos) return false;
  size_t start = 0;
  while (start < input.size()) {
    size_t end = std::min(input.find_first_of("\r\n", start), input.size());
    std::string_view line = input.substr(start, end - start);
    while (!line.empty() && static_cast<unsigned char>(line.front()) <= ' ') line.remove_prefix(1);
    if (line.find('/', 3) != std::string_view::npos) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

// The input is a parameter file; /SILENT comes from the command line.
VQ_FUZZ_TARGET(parameters) {
  if (!StaysInside(input)) return;
  const TScratchDir& dir = Files();
  std::string parameterFile = dir.Write("parameters.txt", std::string(input));
  const std::filesystem::path before = std::filesystem::current_path();
  FUZZ_CHECK(::chdir(dir.Path().c_str()) == 0);

  TRecordingFrontEnd ui;
  SetUI(&ui);
  TRunContext run;
  run.flags.batchMode = true;
  for (const char* name : {"Office", "Home"}) run.store.accounts.emplace_back().Accountname = name;

  bool usable = false;
  try {
    usable = ReadParameters(run, {"/SILENT", "/P:" + parameterFile});
  } catch (const EFileError&) {
    // A named file that exists but cannot be read (a directory) is the caller's to report.
  }
  FUZZ_CHECK(ui.boxes.empty());
  FUZZ_CHECK(run.request.accountIndex >= -1 && run.request.accountIndex < static_cast<int>(run.store.accounts.size()));
  if (usable && run.flags.batchMode) FUZZ_CHECK(run.request.accountIndex >= 0);
  FUZZ_CHECK(
      std::is_sorted(run.request.attachments.begin(), run.request.attachments.end(),
                     [](const std::string& a, const std::string& b) { return UpperCaseAscii(a) < UpperCaseAscii(b); }));
  FUZZ_CHECK(run.request.subject.find('"') == std::string::npos);

  SetUI(nullptr);
  run.flags = {};
  run.request = {};
  run.store.accounts.clear();
  FUZZ_CHECK(::chdir(before.c_str()) == 0);
}
