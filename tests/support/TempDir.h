#pragma once
// A new folder of the user's temporary folder that nobody else uses, named prefix plus random
// letters; the caller removes it.
#include <string>

std::string MakeTempDir(const std::string& prefix);
