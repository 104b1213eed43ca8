#include "platform/ModuleLoader.h"

#include <windows.h>

#include "platform/win32/SystemError.h"
#include "platform/win32/WideText.h"

namespace {

TModuleSymbol Failed() { return {nullptr, WindowsErrorText(::GetLastError())}; }

}  // namespace

// The module's own folder and the system folders are searched for the libraries it needs,
// never the current directory, so that no library planted there is loaded.
TModuleSymbol LoadModuleSymbol(const std::string& path, const char* symbol) {
  HMODULE module = ::LoadLibraryExW(Widen(path).c_str(), nullptr,
                                    LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (module == nullptr) return Failed();
  void* address = reinterpret_cast<void*>(::GetProcAddress(module, symbol));
  if (address == nullptr) return Failed();
  return {address, {}};
}
