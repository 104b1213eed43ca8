/*
 * Finds a module in the given folders, loads it and returns the address of its table, or a German
 * message saying what failed and what to install. The typed wrapper in the header casts that
 * address to the module's table type.
 */
#include "platform/posix/OptionalLibrary.h"

#include "platform/ModuleLoader.h"
#include "platform/ModulePlaces.h"

TLibraryTable<void> LoadOptionalLibrary(const TOptionalLibrary& library, const std::vector<std::string>& folders) {
  const std::string cannot = std::string("Velquint konnte ") + library.library + " nicht laden";
  const std::string package = std::string("das Paket \"") + library.package + "\"";
  const TModuleSearch search = FindModule(library.module, folders);
  // An empty path means no folder had the module; the message then lists each place tried,
  // separated by commas.
  if (search.path.empty()) {
    std::string looked;
    for (const std::string& candidate : search.candidates) looked += (looked.empty() ? "" : ", ") + candidate;
    return {nullptr, cannot + ": das Modul " + library.module + " fehlt (gesucht: " + looked +
                         "). Abhilfe: Velquint vollständig installieren oder " + library.module +
                         " an eine dieser Stellen legen, dazu " + package + "."};
  }
  // Loaded for the whole process and never unloaded, as the library's own state expects.
  const TModuleSymbol loaded = LoadModuleSymbol(search.path, library.table);
  // The module was found, but it or a library it links did not load, or it lacks the table symbol.
  // Hence the advice names both the package and matching versions.
  if (loaded.address == nullptr) {
    return {nullptr, cannot + " (Modul " + search.path + ": " +
                         (loaded.problem.empty() ? "unbekannt" : loaded.problem) + "). Abhilfe: " + package +
                         " installieren und Programm und Modul aus derselben Version "
                         "verwenden."};
  }
  return {loaded.address, {}};
}
