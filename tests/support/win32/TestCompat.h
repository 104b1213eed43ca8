#pragma once
// Included into every test source built for Windows (cmake/WindowsTests.cmake): the POSIX
// environment calls the tests use, on the C runtime's environment, which child programs inherit.
#include <cstdlib>

inline int setenv(const char* name, const char* value, int overwrite) {
  if (!overwrite && std::getenv(name) != nullptr) return 0;
  return _putenv_s(name, value);
}
inline int unsetenv(const char* name) { return _putenv_s(name, ""); }
