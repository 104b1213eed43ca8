/*
 * Creates a new, uniquely named folder under the system's temporary folder and returns its path,
 * or throws when none could be made.
 */
#include "tests/support/TempDir.h"

#include <filesystem>
#include <random>
#include <stdexcept>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace fs = std::filesystem;

std::string MakeTempDir(const std::string& prefix) {
#ifdef _WIN32
  // No mkdtemp: a random name, taken only when the folder did not exist before.
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path path = fs::temp_directory_path() / (prefix + "." + std::to_string(random()));
    std::error_code error;
    if (fs::create_directory(path, error)) return path.string();
  }
#else
  // mkdtemp replaces the six X in place and creates the folder in the same step, so pattern then
  // holds the final path.
  std::string pattern = (fs::temp_directory_path() / (prefix + ".XXXXXX")).string();
  if (::mkdtemp(pattern.data())) return pattern;
#endif
  throw std::runtime_error("cannot create a temporary folder for " + prefix);
}
