/*
 * Gets the windows in stages: probe the display, search the module file, resolve its factory, call
 * it. Each stage before the call can end the attempt, and the result then carries no front end; a
 * missing file or a failed load adds a text, a missing display does not. The texts break lines
 * with CR, which the headless front end turns into newlines.
 */
#include "app/GuiModule.h"

#include <vector>

#include "app/DisplayProbe.h"
#include "app/Usage.h"
#include "platform/ModuleLoader.h"
#include "platform/ModulePlaces.h"

namespace {

const std::string kBatchHint = "Ohne Fenster arbeitet Velquint im Stapelbetrieb.\r" + UsageLine();

std::string NotFound(const std::vector<std::string>& candidates) {
  std::string text = "Die Fenster von Velquint konnten nicht geladen werden: das Fenstermodul fehlt.\rGesucht wurde:";
  for (const std::string& candidate : candidates) text += "\r  " + candidate;
  return text + "\rAbhilfe: das Paket \"velquint-gui\" installieren oder \"" + kGuiModuleName +
         "\" an eine dieser Stellen legen.\r" + kBatchHint;
}

std::string NotLoadable(const std::string& path, const std::string& loaderError) {
  return "Die Fenster von Velquint konnten nicht geladen werden.\rFenstermodul: " + path +
         "\rFehler: " + (!loaderError.empty() ? loaderError : "unbekannt") +
         "\rAbhilfe: die fehlenden Bibliotheken (Qt 6) installieren, etwa mit dem Paket \"velquint-gui\", "
         "und Programm und Fenstermodul aus derselben Version verwenden.\r" +
         kBatchHint;
}

}  // namespace

TLoadedWindows LoadGuiFrontEnd(int* argc, char** argv, TRunContext& run) {
  // Must stay ahead of the factory call, because the window toolkit would end the process if its
  // display were missing.
  if (!DisplayReachable()) return {};
  const TModuleSearch search = FindModule(kGuiModuleName, ModuleFolders());
  const std::string& path = search.path;
  // A batch run goes on without windows; only the window mode reports the problem.
  if (path.empty()) return {.problem = NotFound(search.candidates)};
  // Loaded for the whole process and never unloaded: the windows live until the end.
  TModuleSymbol loaded = LoadModuleSymbol(path, kGuiFactorySymbol);
  if (loaded.address == nullptr) return {.problem = NotLoadable(path, loaded.problem)};
  // The symbol is a bare address, so the compiler cannot compare signatures: TFrontEndFactory and
  // the function in the module have to be changed together.
  auto factory = reinterpret_cast<TFrontEndFactory>(loaded.address);
  // The unique_ptr takes ownership of the object that the factory returns.
  return {.frontEnd = std::unique_ptr<TFrontEnd>(factory(argc, argv, &run))};
}
