#pragma once
// A folder of trusted roots as OpenSSL looks them up (a VerifyDirs entry): the test CA under
// its subject hash, "1a2b3c4d.0".
#include <string>

// Copies the test CA into folder under its hash name; throws std::runtime_error when it cannot.
void PutHashedTestCa(const std::string& folder);
