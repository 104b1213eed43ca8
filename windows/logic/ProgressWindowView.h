#pragma once
// The progress window of a send run as its logic (TProgressWindow) sees it.
#include "windows/logic/WindowView.h"

enum class TProgressControl {
  lbStatus,
  ProgressBar1,
};

class TProgressWindowView : public TWindowView<TProgressControl> {
 public:
  // Lets the windows repaint and react (a close of this window among others).
  virtual void ProcessMessages() = 0;
};
