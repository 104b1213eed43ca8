#pragma once
// Loading a shared module (the window module) into the running program.
#include <string>

struct TModuleSymbol {
  void* address = nullptr;  // null when the module or the symbol could not be loaded
  std::string problem;      // then the loader's own words, which may be empty
};

// Loads the module with all its references resolved at once, for the rest of the process
// (it is never unloaded), and looks the symbol up in it.
TModuleSymbol LoadModuleSymbol(const std::string& path, const char* symbol);
