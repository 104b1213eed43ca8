#pragma once
// Where the program's modules (the windows, and the adapters to the libraries only some
// accounts need) are looked for: beside the executable first, so that a build tree or a
// portable folder uses its own; then the installed place, lib/velquint/ next to the
// executable's bin/, so any installation prefix works.
#include <string>
#include <vector>

// The folders, in the order they are searched.
std::vector<std::string> ModuleFolders();

struct TModuleSearch {
  std::vector<std::string> candidates;  // the file's full path in each folder, in order
  std::string path;                     // the first that exists; empty when none does
};

TModuleSearch FindModule(const std::string& fileName, const std::vector<std::string>& folders);
