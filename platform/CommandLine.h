#pragma once
// The program's parameters. On Windows a program receives one command line and splits it
// itself: at blanks (spaces and tabs), where double quotes group blanks into one parameter and
// are removed from it ("a b"c gives a bc). A backslash is an ordinary character, so a quoted
// folder may end in one ("C:\Mail\" gives C:\Mail\). An empty pair of quotes is an empty
// parameter; a quote left open runs to the end of the line.
#include <string>
#include <string_view>
#include <vector>

// The parameters of a whole command line, in UTF-8, without the program's name (its first
// word: up to a blank, or quoted up to its closing quote, as Windows reads it).
std::vector<std::string> ParametersOfCommandLine(std::string_view commandLine);

// The parameters this process was started with, in UTF-8. On Windows from the process's
// command line by the rule above (argv, in the ANSI code page, is not used); elsewhere from
// argv, each read like an input file (UTF-8 or Windows-1252).
std::vector<std::string> ProgramParameters(int argc, char** argv);
