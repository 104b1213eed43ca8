#pragma once
// The port field's text as a number: blanks around it, an optional sign, decimal digits
// within int; nullopt for anything else.
#include <optional>
#include <string_view>

std::optional<int> PortNumber(std::string_view text);
