/*
 * Falls back to 96 DPI for a null or invalid handle.
 */
#include "windows/win32/Dpi.h"

UINT WindowDpi(HWND window) {
  const UINT dpi = window != nullptr ? ::GetDpiForWindow(window) : 0;
  return dpi != 0 ? dpi : kDesignDpi;
}
