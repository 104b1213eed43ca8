#include "tests/support/TestPeerFiles.h"

std::filesystem::path TestServersDir()
{
  // CMake compiles this file by its absolute path, so the tree is found from here.
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "servers";
}
