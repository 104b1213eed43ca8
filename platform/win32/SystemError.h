#pragma once
// The OS layer reports errors as errno values (std::strerror words them); these map the
// Windows error codes onto them.
#include <string>

// The errno value closest in meaning to a Windows error code; EIO for any other code.
int ErrnoOfWindowsError(unsigned long windowsError);
// The same for GetLastError() of the call that just failed.
int LastErrno();

// The system's own words for a Windows error code, without the closing line break.
std::string WindowsErrorText(unsigned long windowsError);
