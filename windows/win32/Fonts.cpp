/*
 * Builds a control's font from the system's message font at the given DPI and replaces face, size
 * and weight where the spec asks for it.
 */
#include "windows/win32/Fonts.h"

#include <cwchar>

#include "windows/win32/Dpi.h"

namespace {

LOGFONTW MessageFont(UINT dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  if (::SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, dpi))
    return metrics.lfMessageFont;
  LOGFONTW fallback{};
  ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(fallback), &fallback);
  return fallback;
}

}  // namespace

TFont MakeFont(const TFontSpec& spec, UINT dpi) {
  LOGFONTW font = MessageFont(dpi);
  if (spec.face != nullptr) {
    std::wcsncpy(font.lfFaceName, spec.face, LF_FACESIZE - 1);
    font.lfFaceName[LF_FACESIZE - 1] = L'\0';
    // A negative height means the character height without internal leading. 20 points are 27
    // design pixels, so 192 DPI gives -54.
    font.lfHeight = -ScaleToDpi(::MulDiv(spec.points, 96, 72), dpi);
  }
  if (spec.bold) font.lfWeight = FW_BOLD;
  HFONT handle = ::CreateFontIndirectW(&font);
  if (handle == nullptr) handle = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  return TFont(handle);
}
