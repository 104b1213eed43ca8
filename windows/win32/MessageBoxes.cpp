/*
 * Shows UTF-8 text in a system box until it is dismissed.
 */
#include "windows/win32/MessageBoxes.h"

#include "platform/win32/WideText.h"

void ShowPlainBox(HWND owner, const std::string& text) {
  ::MessageBoxW(owner, Widen(text).c_str(), L"Velquint", MB_OK);
}
