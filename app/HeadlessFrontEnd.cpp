#include "app/HeadlessFrontEnd.h"

#include <cstdio>

#include "app/DisplayProbe.h"
#include "app/Usage.h"
#include "platform/Console.h"
#include "platform/PrintableText.h"

namespace {

// Every message has the same prefix on stderr, whatever the caption of its box.
void WriteBox(const std::string& message) {
  // A CR breaks the line; a CR LF pair is one break. No other control byte reaches the terminal.
  const std::string text = EscapeControls(message, TLineBreaks::Keep);
  std::string lines;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lines += text[i] == '\r' ? '\n' : text[i];
  }
  std::fprintf(stderr, "Velquint: %s\n", lines.c_str());
}

}  // namespace

void THeadlessFrontEnd::ShowMessageBox(const std::string& text, const std::string&) {
  if (flags_.silent) return;
  EndSendRun();
  WriteBox(text);
}

int THeadlessFrontEnd::AskQuestion(const std::string& text, const std::string& caption, int) {
  ShowMessageBox(text, caption);
  return kAnswerNo;
}

void THeadlessFrontEnd::ShowProgress(const std::string& text, int) {
  if (flags_.silent || !StandardErrorIsTerminal()) return;
  std::fprintf(stderr, "\r%s\x1b[K", EscapeControls(text, TLineBreaks::ToBlanks).c_str());
  std::fflush(stderr);
  progressLineOpen_ = true;
}

void THeadlessFrontEnd::EndSendRun() {
  if (!progressLineOpen_) return;
  std::fputc('\n', stderr);
  progressLineOpen_ = false;
}

int THeadlessFrontEnd::RunMessageLoop() {
  // A display answered but the windows could not be loaded: say which file and why.
  if (!windowsMissing_.empty()) {
    ShowMessageBox(windowsMissing_, "Velquint - Fehler");
    return 1;
  }
  WriteBox("Für den Fensterbetrieb wird eine grafische Oberfläche benötigt (" + DisplayProblem() +
           "). Ohne Oberfläche arbeitet Velquint nur im Stapelbetrieb.\r" + UsageLine() +
           "\rKonten einrichten ohne Fenster: velquint --help");
  return 1;
}
