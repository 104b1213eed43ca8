#pragma once
// The message boxes of the Windows desktop program: messages and questions in the system's
// message box (none with /SILENT). The front end of its Win32 windows shows its boxes through it.
#include "app/HeadlessFrontEnd.h"

class TMessageBoxFrontEnd final : public THeadlessFrontEnd {
 public:
  using THeadlessFrontEnd::THeadlessFrontEnd;

  void ShowMessageBox(const std::string& text, const std::string& caption) override;
  // With /SILENT no box appears and the answer is No.
  int AskQuestion(const std::string& text, const std::string& caption, int style) override;
};
