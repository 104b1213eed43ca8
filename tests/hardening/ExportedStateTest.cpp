// The executable exports its whole core to the window module, so every global variable of
// the core would be shared state anyone could change. The run's state is handed around as
// one context instead; the only data the executable exports is what ARCHITECTURE.md lists.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "tests/support/RunVelquint.h"

namespace {

// The program's full path, found along PATH; empty when it is not there.
std::string InPath(const std::string& program) {
  std::istringstream path(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "");
  for (std::string folder; std::getline(path, folder, ':');) {
    const std::filesystem::path candidate = std::filesystem::path(folder) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

TEST(ExportedState, TheExecutableExportsNoDataOfItsOwnBeyondTheListedTable) {
  const std::string nmProgram = InPath("nm");
  if (nmProgram.empty()) GTEST_SKIP() << "nm is not installed (package binutils)";
  const TRunResult nm = RunProgram({.arguments = {"-DC", "--defined-only", VQ_BINARY_DIR "/velquint"}}, nmProgram);
  ASSERT_EQ(nm.exitCode, 0) << nm.err;
  // The linker's section bounds, the C library's copy-relocated streams and the names a
  // compiler or sanitizer adds (reserved, "__…") belong to no module.
  const std::set<std::string> notOurs = {"_edata", "_end"};
  // A read-only table that needs relocations, which puts it in writable data.
  const std::set<std::string> listed = {"kOTPWords"};
  // The compiler's class descriptions are read-only too, but some builds (clang with the
  // sanitizers) relocate them in writable data as well.
  const auto isClassDescription = [](const std::string& name) {
    for (const char* prefix :
         {"typeinfo for ", "typeinfo name for ", "vtable for ", "VTT for ", "construction vtable for "})
      if (name.starts_with(prefix)) return true;
    return false;
  };
  std::istringstream lines(nm.out);
  std::vector<std::string> exported;
  for (std::string line; std::getline(lines, line);) {
    // "<address> <type> <name>"; B, D, G and S are data in the writable sections.
    if (line.size() < 20 || std::string("BDGS").find(line[17]) == std::string::npos) continue;
    const std::string name = line.substr(19);
    if (notOurs.contains(name) || name.starts_with("__") || name.find("@GLIBC") != std::string::npos ||
        listed.contains(name) || isClassDescription(name))
      continue;
    exported.push_back(name);
  }
  EXPECT_EQ(exported, std::vector<std::string>{});
}

}  // namespace
