#pragma once
// Where the scripts of the local test peers live in the source tree.
#include <filesystem>

std::filesystem::path TestServersDir();
