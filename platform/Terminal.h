#pragma once
// Reading answers from standard input: a line as typed, or a secret whose characters the
// terminal does not show.
#include <optional>
#include <string>

// True when standard input is a terminal (someone can be asked).
bool InputIsTerminal();
// One line of standard input without its line end; nothing at the end of the input.
std::optional<std::string> ReadInputLine();
// Writes the prompt to stderr and reads as ReadInputLine, but a terminal does not show what
// is typed, only the closing line break. Echo goes off before the prompt appears, so that
// nothing typed ahead is shown, and nothing typed ahead is discarded.
std::optional<std::string> ReadSecretLine(const std::string& prompt);
