#pragma once
// One argument of a command line for a program that splits it as Windows' C runtime does.
#include <string>

// Quoted when it is empty or holds a blank or a quote; inside quotes a quote is escaped with a
// backslash and the backslashes before a quote are doubled.
std::wstring QuotedArgument(const std::wstring& argument);
