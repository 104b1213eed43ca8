#pragma once
// The windows are designed in pixels at 96 dots per inch; each monitor may have its own
// scale, and a window takes the one of the monitor it is on (per-monitor DPI awareness).
#include <windows.h>

constexpr UINT kDesignDpi = 96;

// A designed length at the given DPI.
inline int ScaleToDpi(int designed, UINT dpi) { return ::MulDiv(designed, static_cast<int>(dpi), kDesignDpi); }
// The DPI of the window's monitor; the design's DPI when the window does not exist.
UINT WindowDpi(HWND window);
