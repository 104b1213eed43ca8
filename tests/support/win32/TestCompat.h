#pragma once
// Included into every test source built for Windows (cmake/WindowsTests.cmake): the few POSIX
// calls the tests use, on the C runtime, so that their files stay as they are. mkfifo and
// symlink only fail: their tests are left out on Windows by name.
#include <direct.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>

// The signal number the Windows ChildProcess reports for a child it ended, as POSIX's SIGKILL.
#ifndef SIGKILL
#define SIGKILL 9
#endif

inline int setenv(const char* name, const char* value, int overwrite) {
  if (!overwrite && std::getenv(name) != nullptr) return 0;
  return _putenv_s(name, value);
}
inline int unsetenv(const char* name) { return _putenv_s(name, ""); }
inline int mkdir(const char* path, int /*mode: no such thing on Windows*/) { return _mkdir(path); }
inline time_t timegm(struct tm* time) { return _mkgmtime(time); }
inline int mkfifo(const char*, int) {
  errno = ENOSYS;
  return -1;
}
inline int symlink(const char*, const char*) {
  errno = ENOSYS;
  return -1;
}
