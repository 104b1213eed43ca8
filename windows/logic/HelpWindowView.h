#pragma once
// The help window as its logic (THelpWindow) sees it.
#include "windows/logic/WindowView.h"

enum class THelpControl {
  lbTitle,
  lbVersion,
  memoHelp,
  cmdOK,
};

class THelpWindowView : public TWindowView<THelpControl> {
 public:
  // Ends the modal window.
  virtual void Close() = 0;
};
