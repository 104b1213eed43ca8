/*
 * ModuleFolders derives the search order from the executable's own path, and FindModule tries a
 * file name in whichever folders it is given.
 */
#include "platform/ModulePlaces.h"

#include <filesystem>

#include "platform/FileUtils.h"
#include "platform/SystemPaths.h"

// VQ_MODULES_FROM_BIN, the installed folder relative to bin/, comes from the install rules.
std::vector<std::string> ModuleFolders() {
  const std::filesystem::path directory = std::filesystem::path(ProgramFilePath()).parent_path();
  // Normalizing works on the text alone, so /usr/bin joined with ../lib becomes /usr/lib.
  return {directory.string(), (directory / VQ_MODULES_FROM_BIN).lexically_normal().string()};
}

TModuleSearch FindModule(const std::string& fileName, const std::vector<std::string>& folders) {
  TModuleSearch search;
  for (const std::string& folder : folders) {
    search.candidates.push_back((std::filesystem::path(folder) / fileName).string());
    // The loop goes on after a hit, so candidates still lists every folder.
    if (search.path.empty() && FileExists(search.candidates.back())) search.path = search.candidates.back();
  }
  return search;
}
