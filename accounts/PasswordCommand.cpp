/*
 * Runs a configured command as a child process and takes the first line of its output as the
 * password. RunPasswordCommand splits the command text, starts the child, collects output until it
 * ends, exceeds the line limit or runs out of time, then reaps it and reads what is left in the
 * pipe. The line counts only after exit status 0; failures go through Fail, whose message names
 * the command and the cause but not the output.
 */
#include "accounts/PasswordCommand.h"

#include <chrono>
#include <string_view>

#include "platform/AsciiText.h"
#include "platform/ChildProcess.h"
#include "platform/IniProfile.h"

namespace {

[[noreturn]] void Fail(const std::string& command, const std::string& cause) {
  throw EPasswordCommandError("Das Passwort-Kommando \"" + command + "\" " + cause +
                              " Bitte den Eintrag PasswordCommand des Kontos prüfen.");
}

// The first output line as it arrives; what follows is read and dropped, so that a talkative
// command never blocks on a full pipe.
class TFirstLine {
 public:
  void Add(std::string_view bytes) {
    if (complete_) return;
    const size_t end = bytes.find('\n');
    // Without a line break, end is npos and substr takes all the bytes, so a line may come in
    // pieces: "se" and then "cret\nrest" give "secret".
    text_.append(bytes.substr(0, end));
    complete_ = end != std::string_view::npos;
  }
  bool Complete() const { return complete_; }
  // Without the line break and a CR before it (a CR that came last may be the start of one).
  std::string Line() const {
    return !text_.empty() && text_.back() == '\r' ? text_.substr(0, text_.size() - 1) : text_;
  }
  // Known as soon as the limit is passed, also before the line break has come.
  bool TooLong() const { return Line().size() > kMaxPasswordLineBytes; }

 private:
  std::string text_;
  bool complete_ = false;
};

std::string EndText(const TChildExit& end) {
  if (end.signal != 0) return "wurde durch das Signal " + std::to_string(end.signal) + " beendet.";
  if (end.code == 127) return "wurde nicht gefunden.";
  return "hat mit dem Status " + std::to_string(end.code) + " geendet; seine Ausgabe wird nicht verwendet.";
}

}  // namespace

// Quotes are dropped and join the text beside them: a"b c"d is the one word ab cd. A backslash is
// an ordinary character, and the other kind of quote is literal inside a quoted part.
std::vector<std::string> SplitCommandLine(const std::string& command) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  char quote = 0;
  for (char c : command) {
    if (quote != 0) {
      if (c == quote) {
        quote = 0;
      } else {
        word += c;
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
      // Set at the quote itself, so that "" yields an empty word instead of vanishing.
      inWord = true;
    } else if (c == ' ' || c == '\t') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (quote != 0) Fail(command, "enthält ein nicht geschlossenes Anführungszeichen.");
  if (inWord) words.push_back(word);
  return words;
}

std::string RunPasswordCommand(const std::string& command, int32_t limitMs) {
  const std::vector<std::string> words = SplitCommandLine(command);
  if (words.empty()) Fail(command, "ist leer.");
  // One absolute point in time for the whole run: output that trickles in does not extend it.
  const TChildDeadline deadline =
      limitMs > 0 ? TChildDeadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs))
                  : std::nullopt;
  TChildProcess child;
  switch (child.Start(words)) {
    case TChildStart::Started: break;
    case TChildStart::NoPipe: Fail(command, "konnte nicht gestartet werden (keine Pipe).");
    case TChildStart::NoProcess: Fail(command, "konnte nicht gestartet werden.");
  }

  TFirstLine line;
  for (bool ended = false; !ended;) {
    std::string output;
    const TChildWait event = child.Wait(deadline, output);
    if (event.timedOut) {
      Fail(command, "hat nicht innerhalb der Zeitgrenze von " + std::to_string(limitMs) +
                        " ms (PasswordCommandTimeOut in [SETTINGS], sonst ReadTimeOut) geendet" +
                        (line.Complete() ? ", obwohl es schon eine Zeile ausgegeben hatte." : ".") +
                        " Es wurde beendet.");
    }
    line.Add(output);
    // Leaves the loop with the child possibly still running; EndAndReap below deals with it.
    if (line.TooLong()) break;
    ended = event.ended;
  }
  const TChildExit end = child.EndAndReap();
  // What the command wrote before it ended is in the pipe.
  for (std::string output; !line.Complete() && !line.TooLong() && child.ReadAvailable(output); output.clear()) {
    line.Add(output);
  }
  // Tested before the exit status, so that a command cut short for its long line is reported for
  // the line and not for how it ended.
  if (line.TooLong())
    Fail(command, "hat eine Zeile von mehr als " + std::to_string(kMaxPasswordLineBytes) + " Bytes ausgegeben.");
  if (end.signal != 0 || end.code != 0) Fail(command, EndText(end));
  const std::string password = line.Line();
  // Output that opens with a blank line fails here, even if text follows.
  if (password.empty()) Fail(command, "hat kein Passwort ausgegeben.");
  return password;
}

int32_t PasswordCommandLimit(const std::string& iniPath, int32_t readTimeoutMs) {
  return TextToInt(ReadIniValue(iniPath, "SETTINGS", "PasswordCommandTimeOut", ""), readTimeoutMs);
}
