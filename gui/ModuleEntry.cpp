// The entry of the window module, looked up by the executable after loading it.
#include <QApplication>
#include <cstdio>
#include <exception>
#include <memory>

#include "gui/QtFrontEnd.h"

extern "C" __attribute__((visibility("default"))) TFrontEnd* VqCreateFrontEnd(int* argc, char** argv) {
  try {
    return new TQtFrontEnd(std::make_unique<QApplication>(*argc, argv));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Velquint: %s\n", error.what());
    return nullptr;
  }
}
