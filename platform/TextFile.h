#pragma once
// Reading whole files: raw bytes, and text files split into lines.
#include <string>
#include <string_view>
#include <vector>

#include "platform/VqStream.h"  // EFileError

// All bytes of the file; throws EFileError when it cannot be opened or read.
std::string ReadFileBytes(const std::string& path);
// Lines end at CR LF, LF or CR; a break at the very end adds no empty line.
std::vector<std::string> SplitLines(std::string_view text);
// The lines of an input text file in UTF-8: a leading UTF-8 byte-order mark is dropped,
// valid UTF-8 is kept, anything else is read as Windows-1252. Throws EFileError.
std::vector<std::string> ReadTextFileLines(const std::string& path);
// The same conversion for text already read.
std::string InputTextToUtf8(std::string_view bytes);
