#include "app/HeadlessFrontEnd.h"

#include <cstdio>

#include "platform/Console.h"
#include "platform/PrintableText.h"
#include "run/RunState.h"

namespace {

void WriteBox(const std::string& message, const std::string& caption) {
  // A CR breaks the line; a CR LF pair is one break. No other control byte reaches the terminal.
  const std::string text = EscapeControls(message, TLineBreaks::Keep);
  std::string lines;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lines += text[i] == '\r' ? '\n' : text[i];
  }
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), lines.c_str());
}

}  // namespace

void THeadlessFrontEnd::ShowMessageBox(const std::string& text, const std::string& caption) {
  if (RunFlags.silent) return;
  EndSendRun();
  WriteBox(text, caption);
}

int THeadlessFrontEnd::AskQuestion(const std::string& text, const std::string& caption, int) {
  ShowMessageBox(text, caption);
  return kAnswerNo;
}

void THeadlessFrontEnd::ShowProgress(const std::string& text, int) {
  if (RunFlags.silent || !StandardErrorIsTerminal()) return;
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
  WriteBox(
      "Für den Fensterbetrieb wird eine grafische Oberfläche benötigt (weder DISPLAY noch "
      "WAYLAND_DISPLAY ist gesetzt). Ohne Oberfläche arbeitet Velquint nur im Stapelbetrieb:\r"
      "velquint /a:Accountname /s:\"Betreffzeile\" /m:Datei_mit_Emailtext /t:Datei_mit_Empfängerliste",
      "Velquint - Fehler");
  return 1;
}
