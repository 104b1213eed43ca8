#include "app/GuiModule.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "app/DisplayProbe.h"
#include "platform/FileUtils.h"
#include "platform/ProgramPaths.h"

namespace {

std::string ModulePath() {
  std::string program = ProgramFilePath();
  return program.substr(0, program.rfind('/') + 1) + kGuiModuleName;
}

}  // namespace

std::unique_ptr<TFrontEnd> LoadGuiFrontEnd(int* argc, char** argv) {
  if (!DisplayReachable()) return nullptr;
  const std::string path = ModulePath();
  if (!FileExists(path)) return nullptr;  // a build without windows
  // Loaded for the whole process and never unloaded: the windows live until the end.
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    std::fprintf(stderr, "Velquint: %s\n", ::dlerror());
    return nullptr;
  }
  auto factory = reinterpret_cast<TFrontEndFactory>(::dlsym(module, kGuiFactorySymbol));
  if (factory == nullptr) {
    std::fprintf(stderr, "Velquint: %s\n", ::dlerror());
    return nullptr;
  }
  return std::unique_ptr<TFrontEnd>(factory(argc, argv));
}
