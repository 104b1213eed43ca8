#pragma once
// errno values of socket failures that not every system's <cerrno> names (Windows lacks these
// five): where the system has the name, its value; elsewhere a value of our own above the
// system's range, which that system's socket layer reports for its own code.
#include <cerrno>

#ifdef ESOCKTNOSUPPORT
inline constexpr int kErrnoSocketTypeNotSupported = ESOCKTNOSUPPORT;
#else
inline constexpr int kErrnoSocketTypeNotSupported = 2044;
#endif
#ifdef EPFNOSUPPORT
inline constexpr int kErrnoProtocolFamilyNotSupported = EPFNOSUPPORT;
#else
inline constexpr int kErrnoProtocolFamilyNotSupported = 2046;
#endif
#ifdef ESHUTDOWN
inline constexpr int kErrnoShutDown = ESHUTDOWN;
#else
inline constexpr int kErrnoShutDown = 2058;
#endif
#ifdef ETOOMANYREFS
inline constexpr int kErrnoTooManyReferences = ETOOMANYREFS;
#else
inline constexpr int kErrnoTooManyReferences = 2059;
#endif
#ifdef EHOSTDOWN
inline constexpr int kErrnoHostDown = EHOSTDOWN;
#else
inline constexpr int kErrnoHostDown = 2064;
#endif
