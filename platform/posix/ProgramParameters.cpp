#include "platform/CommandLine.h"
#include "platform/TextFile.h"

// A script saved in a Windows code page passes Windows-1252 bytes: read like an input file.
std::vector<std::string> ProgramParameters(int argc, char** argv) {
  std::vector<std::string> parameters;
  for (int i = 1; i < argc; ++i) parameters.push_back(InputTextToUtf8(argv[i]));
  return parameters;
}
