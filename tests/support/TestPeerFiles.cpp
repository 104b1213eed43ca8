#include "tests/support/TestPeerFiles.h"

std::filesystem::path TestServersDir() {
  // Not __FILE__: a compiler cache may turn it into a path relative to the build folder.
  return std::filesystem::path(VQ_SOURCE_DIR) / "tests" / "servers";
}
