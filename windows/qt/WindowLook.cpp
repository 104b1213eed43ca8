/*
 * Sets the title bar flags of the dialogs and moves windows to the middle of the screen area left
 * free by the desktop.
 */
#include "windows/qt/WindowLook.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void SetFixedDialogFlags(QWidget* window) {
  window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint);
}

void CenterOnScreen(QWidget* window) {
  QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  // The frame includes the title bar only once the window is shown.
  QRect frame = window->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window->move(frame.topLeft());
}
