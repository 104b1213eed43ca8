// The entry of the window module, looked up by the executable after loading it.
#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <exception>
#include <memory>

#include "windows/qt/QtFrontEnd.h"

namespace {

constexpr const char* kDesktopId = "org.velquint.Velquint";

}  // namespace

extern "C" __attribute__((visibility("default"))) TFrontEnd* VqCreateFrontEnd(int* argc, char** argv,
                                                                              TRunContext* run) {
  try {
    // The desktop id: Wayland's app id, by which docks find the menu entry and its icon.
    QGuiApplication::setDesktopFileName(kDesktopId);
    auto application = std::make_unique<QApplication>(*argc, argv);
    // The installed icon theme's icon (hicolor, from the package velquint-gui).
    QApplication::setWindowIcon(QIcon::fromTheme(kDesktopId));
    return new TQtFrontEnd(*run, std::move(application));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Velquint: %s\n", error.what());
    return nullptr;
  }
}
