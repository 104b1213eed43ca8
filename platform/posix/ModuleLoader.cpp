/*
 * Loads a shared library and finds one symbol in it, returning the address or the loader's error
 * text. The library is not closed on success, so the address stays valid.
 */
#include "platform/ModuleLoader.h"

#include <dlfcn.h>

namespace {

TModuleSymbol Failed() {
  const char* text = ::dlerror();
  return {nullptr, text != nullptr ? text : ""};
}

}  // namespace

TModuleSymbol LoadModuleSymbol(const std::string& path, const char* symbol) {
  // RTLD_NOW makes unresolved functions fail here instead of at their first call.
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) return Failed();
  void* address = ::dlsym(module, symbol);
  if (address == nullptr) return Failed();
  return {address, {}};
}
