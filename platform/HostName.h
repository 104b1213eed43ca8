#pragma once
#include <string>

// The name of this computer: its host name, else its node name; empty when neither can be told.
std::string LocalHostName();
