#pragma once
// Where each control of a window sits and how it follows a resize, as the window was designed:
// a rectangle in the client area at the designed size (96-DPI pixels) and the edges it is
// anchored to. A control anchored left and right stretches with the width, one anchored only
// right keeps its distance to the right edge; the same holds for top and bottom.
#include <windows.h>

#include <vector>

enum TAnchor : unsigned {
  akLeft = 1,
  akTop = 2,
  akRight = 4,
  akBottom = 8,
  akTopLeft = akLeft | akTop,
  akTopRight = akTop | akRight,
  akStretchTop = akLeft | akTop | akRight,  // across the width, at the top
  akStretchBottom = akLeft | akRight | akBottom,
  akAll = akLeft | akTop | akRight | akBottom,
  akBottomLeft = akLeft | akBottom,
  akBottomRight = akRight | akBottom,
  akHCenter = 16,  // kept centred across the width, its width fixed
};

struct TDesignRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// A rectangle given inside a group box at (x, y) of the group's own designed rectangle.
inline TDesignRect Inside(const TDesignRect& group, int x, int y, int width, int height) {
  return {group.x + x, group.y + y, width, height};
}

class TControlLayout {
 public:
  // designedClient: the client size the rectangles were designed for; minimum: below it the
  // controls keep their places and the window scrolls (0 x 0: the window never shrinks below
  // the design, as a fixed dialog).
  TControlLayout(SIZE designedClient, SIZE minimum) : designed_(designedClient), minimum_(minimum) {}

  void Add(HWND control, TDesignRect rect, unsigned anchors);
  // Puts every control in place for a client area of clientPixels at the DPI, scrolled by
  // the offset (pixels).
  void Apply(UINT dpi, SIZE clientPixels, POINT scroll) const;
  // The client size, in pixels at the DPI, that the controls are laid out for: the client
  // area, but never less than the minimum.
  SIZE LaidOutSize(UINT dpi, SIZE clientPixels) const;
  SIZE Designed() const { return designed_; }
  bool Scrolls() const { return minimum_.cx > 0 && minimum_.cy > 0; }

 private:
  struct TPlacement {
    HWND control;
    TDesignRect rect;
    unsigned anchors;
  };
  SIZE designed_;
  SIZE minimum_;
  std::vector<TPlacement> placements_;
};
