#pragma once
// The one codec of scrambled values in the INI file: how passwords and secrets stand there.
//
// A password (also an OAuth client secret) is scrambled, and where the scrambled bytes cannot
// be held in an INI value as they are (control characters, blanks or quotes at the ends,
// bytes that are not UTF-8), written as "hex:" followed by their hexadecimal digits. A
// scrambled text that itself starts with "hex:" is always written in that form, so the loader
// can tell the two apart. A value without the marker (or with it but no even number of hex
// digits) is a scrambled text as it stands, also one written by hand.
//
// A secret (an OAuth token, a password the keyring was meant to take) is scrambled, of any
// length, and always written as "vqs:" followed by lower-case hex digits. A value without the
// marker was written by hand and is the secret in clear; a marked value that is not such
// digits (the keyring's note) reads as no secret.
#include <string>
#include <string_view>

std::string PasswordToIni(std::string_view password);
std::string PasswordFromIni(std::string_view stored);

std::string SecretToIni(std::string_view secret);
std::string SecretFromIni(std::string_view stored);
