/*
 * Translates Windows error codes through one table, in which several codes may share an errno
 * value. LastErrno feeds the calling thread's last error into that lookup. WindowsErrorText
 * bypasses the table and asks the system for its message, so it still tells apart codes that the
 * table merges.
 */
#include "platform/win32/SystemError.h"

#include <windows.h>

#include <cerrno>

#include "platform/win32/WideText.h"

namespace {

struct TErrorPair {
  DWORD windowsError;
  int errnoValue;
};

constexpr TErrorPair kErrors[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},
    {ERROR_PATH_NOT_FOUND, ENOENT},
    {ERROR_INVALID_DRIVE, ENOENT},
    {ERROR_BAD_NETPATH, ENOENT},
    {ERROR_BAD_NET_NAME, ENOENT},
    {ERROR_BAD_PATHNAME, ENOENT},
    {ERROR_INVALID_NAME, ENOENT},
    {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_SHARING_VIOLATION, EACCES},
    {ERROR_LOCK_VIOLATION, EACCES},
    {ERROR_NETWORK_ACCESS_DENIED, EACCES},
    {ERROR_CURRENT_DIRECTORY, EACCES},
    {ERROR_WRITE_PROTECT, EROFS},
    {ERROR_FILE_EXISTS, EEXIST},
    {ERROR_ALREADY_EXISTS, EEXIST},
    {ERROR_DISK_FULL, ENOSPC},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_OUTOFMEMORY, ENOMEM},
    {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_DIRECTORY, ENOTDIR},
    {ERROR_DIR_NOT_EMPTY, ENOTEMPTY},
    {ERROR_NOT_SAME_DEVICE, EXDEV},
    {ERROR_BROKEN_PIPE, EPIPE},
    {ERROR_NO_DATA, EPIPE},
    {ERROR_INVALID_HANDLE, EBADF},
    {ERROR_INVALID_PARAMETER, EINVAL},
    {ERROR_NEGATIVE_SEEK, EINVAL},
    {ERROR_NOT_SUPPORTED, ENOSYS},
    {ERROR_BUSY, EBUSY},
    {ERROR_OPERATION_ABORTED, EINTR},
};

}  // namespace

int ErrnoOfWindowsError(unsigned long windowsError) {
  for (const TErrorPair& pair : kErrors) {
    if (pair.windowsError == windowsError) return pair.errnoValue;
  }
  // Code 0 is not in the table either, so a lookup without a failure gives EIO, not 0.
  return EIO;
}

// Call it before another API call can replace the thread's last error.
int LastErrno() { return ErrnoOfWindowsError(::GetLastError()); }

std::string WindowsErrorText(unsigned long windowsError) {
  wchar_t* text = nullptr;
  // The system allocates the buffer and stores its address in text, hence the cast and the
  // LocalFree below. Placeholders such as %1 stay as they are, since no arguments are passed.
  const DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, windowsError, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // On failure text is still null and length 0, which gives an empty string.
  std::wstring words(text != nullptr ? text : L"", length);
  ::LocalFree(text);
  while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L' ')) words.pop_back();
  return Narrow(words);
}
