#pragma once
// The fonts of the controls, made for one DPI. A control uses the system's message font unless
// its window names another face (the help window's title, the progress window's status).
#include <windows.h>

#include <memory>
#include <type_traits>

struct TFontSpec {
  const wchar_t* face = nullptr;  // nullptr: the system's message font at its own size
  int points = 0;
  bool bold = false;

  bool operator==(const TFontSpec&) const = default;
};

struct TFontDeleter {
  void operator()(HFONT font) const { ::DeleteObject(font); }
};
using TFont = std::unique_ptr<std::remove_pointer_t<HFONT>, TFontDeleter>;

// The font at the DPI; never null (the stock GUI font when the system has none to give).
TFont MakeFont(const TFontSpec& spec, UINT dpi);
