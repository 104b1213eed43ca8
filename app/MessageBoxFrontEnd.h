#pragma once
// The front end of the Windows desktop program while it has no windows of its own: messages
// and questions in the system's message box (none with /SILENT), no progress view, and a
// window mode that says how to call the program instead.
#include "app/HeadlessFrontEnd.h"

class TMessageBoxFrontEnd final : public THeadlessFrontEnd {
 public:
  using THeadlessFrontEnd::THeadlessFrontEnd;

  void ShowMessageBox(const std::string& text, const std::string& caption) override;
  // With /SILENT no box appears and the answer is No.
  int AskQuestion(const std::string& text, const std::string& caption, int style) override;
};
