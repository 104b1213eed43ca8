#pragma once
// The help window: program name, version and the German help on the window and the
// command-line parameters, the parameters' paragraphs taken from the key table.
#include <string>
#include <vector>

#include "send/RunContext.h"
#include "windows/logic/HelpWindowView.h"

// The help text, one entry per line; blanks at the line ends belong to the text.
std::vector<std::string> HelpLines();

class THelpWindow {
 public:
  // Shows the run's version; the run and the view must outlive the logic.
  THelpWindow(const TRunContext& run, THelpWindowView& view);

  // The help text; once, after the view has built its controls.
  void FormCreate();
  // The title and the version (read at every show), the focus on OK.
  void FormShow();
  void Clicked(THelpControl control);

 private:
  const TRunContext& run_;
  THelpWindowView& view_;
};
