/*
 * Computes pixel positions from design rectangles, the DPI and the current client size, and moves
 * the registered controls there. Apply works out how far the area differs from the scaled design
 * and lets the anchors decide whether a control moves, stretches or stays. It starts from the
 * design each time, so rounding does not build up over repeated resizes.
 */
#include "windows/win32/ControlLayout.h"

#include <algorithm>

#include "windows/win32/Dpi.h"

namespace {

// One axis: the scaled start and length after the client grew (or shrank) by delta pixels.
void Follow(int& start, int& length, int delta, bool nearEdge, bool farEdge) {
  // With a design width of 400 and a client of 460 at 96 DPI, delta is 60: a control at 300, 80
  // wide, moves to 360 if anchored right and becomes 140 wide if anchored on both sides. Otherwise
  // it stays.
  if (nearEdge && farEdge)
    length = std::max(0, length + delta);
  else if (farEdge)
    start += delta;
}

}  // namespace

void TControlLayout::Add(HWND control, TDesignRect rect, unsigned anchors) {
  if (control != nullptr) placements_.push_back({control, rect, anchors});
}

SIZE TControlLayout::LaidOutSize(UINT dpi, SIZE clientPixels) const {
  if (!Scrolls()) return clientPixels;
  return {std::max<LONG>(clientPixels.cx, ScaleToDpi(minimum_.cx, dpi)),
          std::max<LONG>(clientPixels.cy, ScaleToDpi(minimum_.cy, dpi))};
}

void TControlLayout::Apply(UINT dpi, SIZE clientPixels, POINT scroll) const {
  const SIZE area = LaidOutSize(dpi, clientPixels);
  const int dx = area.cx - ScaleToDpi(designed_.cx, dpi);
  const int dy = area.cy - ScaleToDpi(designed_.cy, dpi);
  // One deferred move for all, so the window repaints once.
  HDWP moves = ::BeginDeferWindowPos(static_cast<int>(placements_.size()));
  for (const TPlacement& placement : placements_) {
    int x = ScaleToDpi(placement.rect.x, dpi), width = ScaleToDpi(placement.rect.width, dpi);
    int y = ScaleToDpi(placement.rect.y, dpi), height = ScaleToDpi(placement.rect.height, dpi);
    // Centring takes precedence over left and right anchors.
    if (placement.anchors & akHCenter)
      x = (area.cx - width) / 2;
    else
      Follow(x, width, dx, placement.anchors & akLeft, placement.anchors & akRight);
    Follow(y, height, dy, placement.anchors & akTop, placement.anchors & akBottom);
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (moves != nullptr)
      moves = ::DeferWindowPos(moves, placement.control, nullptr, x - scroll.x, y - scroll.y, width, height, flags);
    else
      ::SetWindowPos(placement.control, nullptr, x - scroll.x, y - scroll.y, width, height, flags);
  }
  if (moves != nullptr) ::EndDeferWindowPos(moves);
}
