/*
 * Returns the name from gethostname, or uname's if that fails or is empty, else an empty string.
 */
#include "platform/HostName.h"

#include <sys/utsname.h>
#include <unistd.h>

std::string LocalHostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) == 0 && name[0] != '\0') return name;
  utsname system{};
  if (::uname(&system) == 0) return system.nodename;
  return {};
}
