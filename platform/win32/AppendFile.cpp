#include "platform/AppendFile.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/SystemError.h"
#include "platform/win32/WideText.h"

// Appending access alone makes every write land at the end, also while another process
// appends to the same log. Windows has no permission bits: the folder's access list applies.
int AppendToFile(const std::string& path, std::string_view bytes, unsigned /*permissions*/) {
  HANDLE file =
      ::CreateFileW(Widen(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastErrno();
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr)) {
      const int error = LastErrno();
      ::CloseHandle(file);
      return error;
    }
    bytes.remove_prefix(written);
  }
  return ::CloseHandle(file) ? 0 : LastErrno();
}
