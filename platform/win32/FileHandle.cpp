#include "platform/FileHandle.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "platform/win32/SystemError.h"
#include "platform/win32/WideText.h"

// The handle is a C runtime descriptor over a Windows file handle opened with a UTF-16 path.
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A device name ("NUL", "COM1", "CON" – in any folder, with any extension on older
// systems) resolves to "\\.\NAME".
bool NamesDevice(const std::wstring& path) {
  wchar_t full[MAX_PATH] = {};
  const DWORD length = ::GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
  return length > 0 && length < MAX_PATH && std::wstring_view(full, length).starts_with(L"\\\\.\\");
}

// The descriptor takes the handle over; -1 (handle closed) when the C runtime has no room.
int DescriptorOf(HANDLE file, int flags) {
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), flags | _O_BINARY);
  if (fd < 0) ::CloseHandle(file);
  return fd;
}

}  // namespace

TFileHandle::~TFileHandle() { Close(); }

TFileOpened TFileHandle::OpenRegular(const std::string& path) {
  const std::wstring widePath = Widen(path);
  if (NamesDevice(widePath)) return {.kind = TFileKind::Device};
  const DWORD attributes = ::GetFileAttributesW(widePath.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return {.error = LastErrno()};
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {.kind = TFileKind::Directory};
  HANDLE file =
      ::CreateFileW(widePath.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {.error = LastErrno()};
  // A pipe or a device put in its place meanwhile is no disk file.
  const DWORD type = ::GetFileType(file);
  if (type != FILE_TYPE_DISK) {
    ::CloseHandle(file);
    return {.kind = type == FILE_TYPE_PIPE ? TFileKind::Fifo : TFileKind::Device};
  }
  handle_ = DescriptorOf(file, _O_RDONLY);
  return handle_ < 0 ? TFileOpened{.error = EMFILE} : TFileOpened{};
}

int TFileHandle::OpenForReading(const std::string& path) {
  const std::wstring widePath = Widen(path);
  const DWORD attributes = ::GetFileAttributesW(widePath.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EISDIR;
  HANDLE file =
      ::CreateFileW(widePath.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastErrno();
  handle_ = DescriptorOf(file, _O_RDONLY);
  return handle_ < 0 ? EMFILE : 0;
}

// Windows has no permission bits: the file takes the access list of its folder.
int TFileHandle::Create(const std::string& path, unsigned /*permissions*/) {
  HANDLE file = ::CreateFileW(Widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastErrno();
  handle_ = DescriptorOf(file, _O_WRONLY);
  return handle_ < 0 ? EMFILE : 0;
}

TFileTransfer TFileHandle::Read(char* buffer, size_t size) {
  const int n = ::_read(handle_, buffer, static_cast<unsigned>(std::min<size_t>(size, 1u << 30)));
  if (n < 0) return {.error = errno};
  return {.bytes = static_cast<size_t>(n)};
}

TFileTransfer TFileHandle::Write(const char* buffer, size_t size) {
  const int n = ::_write(handle_, buffer, static_cast<unsigned>(std::min<size_t>(size, 1u << 30)));
  if (n < 0) return {.error = errno};
  return {.bytes = static_cast<size_t>(n)};
}

int TFileHandle::Seek(int64_t position) { return ::_lseeki64(handle_, position, SEEK_SET) < 0 ? errno : 0; }

int64_t TFileHandle::Size() const {
  if (handle_ < 0) return 0;
  const int64_t size = ::_filelengthi64(handle_);
  return size < 0 ? 0 : size;
}

int TFileHandle::Close() {
  if (handle_ < 0) return 0;
  const int fd = handle_;
  handle_ = -1;
  return ::_close(fd) == 0 ? 0 : errno;
}
