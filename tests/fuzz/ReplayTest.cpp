// Runs every fuzz target over its seed corpus and its kept crash inputs, so that a fault
// once found stays fixed in the ordinary test run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/fuzz/FuzzTarget.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(FuzzReplay, EveryTargetSurvivesItsCorpusAndKeptCrashes) {
  ASSERT_FALSE(FuzzTargets().empty());
  const fs::path root = fs::path(VQ_SOURCE_DIR) / "tests" / "fuzz";
  for (const auto& [name, function] : FuzzTargets()) {
    size_t inputs = 0;
    for (const char* folder : {"corpus", "regressions"}) {
      fs::path dir = root / folder / name;
      if (!fs::is_directory(dir)) continue;
      for (const auto& entry : fs::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        SCOPED_TRACE(entry.path().string());
        function(ReadFile(entry.path()));
        ++inputs;
      }
    }
    EXPECT_GT(inputs, 0u) << "target " << name << " has no seed corpus";
  }
}

}  // namespace
