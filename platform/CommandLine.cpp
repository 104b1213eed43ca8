#include "platform/CommandLine.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The program's name ends where Windows ends it when it starts the program: at the closing
// quote when it begins with one ("C:\Program Files\x.exe"/A: still gives /A:), else at a blank.
size_t EndOfProgramName(std::string_view commandLine) {
  if (!commandLine.empty() && commandLine.front() == '"') {
    const size_t closing = commandLine.find('"', 1);
    return closing == std::string_view::npos ? commandLine.size() : closing + 1;
  }
  size_t end = 0;
  while (end < commandLine.size() && !IsBlank(commandLine[end])) ++end;
  return end;
}

}  // namespace

std::vector<std::string> ParametersOfCommandLine(std::string_view commandLine) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (char c : commandLine.substr(EndOfProgramName(commandLine))) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (IsBlank(c) && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}
