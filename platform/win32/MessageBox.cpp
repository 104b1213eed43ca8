/*
 * Shows a blocking system message box without an owner and returns the chosen button's code, or 0
 * on failure.
 */
#include "platform/MessageBox.h"

#include <windows.h>

#include "platform/win32/WideText.h"

int ShowSystemMessageBox(const std::string& text, const std::string& caption, int extraStyle) {
  return ::MessageBoxW(nullptr, Widen(text).c_str(), Widen(caption).c_str(),
                       static_cast<UINT>(kMessageBoxStyle + extraStyle));
}
