/*
 * Answers questions about paths, taking UTF-8-style narrow strings and widening them for the
 * system calls. Simple questions go through AttributesOf, which opens nothing; following a link or
 * comparing two files needs a handle from OpenForMetadata. Failures are not reported as such: they
 * come back as false, 0 or the unchanged path.
 */
#include "platform/FileUtils.h"

#include <windows.h>

#include <random>

#include "platform/win32/WideText.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// For a symbolic link these are the attributes of the link itself, which is how FollowSymbolicLink
// recognises one.
bool AttributesOf(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
  return !path.empty() && ::GetFileAttributesExW(Widen(path).c_str(), GetFileExInfoStandard, &data) != 0;
}

// Opened for nothing but its metadata; folders too (backup semantics), links followed.
HANDLE OpenForMetadata(const std::string& path) {
  return ::CreateFileW(Widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The volume's serial number and the file's index name a file on Windows (st_ino is always 0
// under the Windows C runtime).
struct TFileIdentity {
  DWORD volume = 0;
  DWORD indexHigh = 0;
  DWORD indexLow = 0;
  bool operator==(const TFileIdentity&) const = default;
};

bool IdentityOf(const std::string& path, TFileIdentity& identity) {
  HANDLE file = OpenForMetadata(path);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = ::GetFileInformationByHandle(file, &info) != 0;
  ::CloseHandle(file);
  // This is filled in even when the query failed, and then holds zeros, so callers must check the
  // result before comparing.
  identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return known;
}

// "\\?\C:\x" becomes "C:\x", "\\?\UNC\server\share" becomes "\\server\share".
std::wstring WithoutLongPathPrefix(std::wstring path) {
  // The longer prefix is tested first, since the shorter one matches it too and would leave
  // "UNC\server\share". Position 7 is the backslash before the server name; one more in front
  // makes the pair.
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\" + path.substr(7);
  if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

}  // namespace

bool FileExists(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  return AttributesOf(path, data) && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string IncludeBackslash(const std::string& path) {
  // An empty path stays empty, and so still means the current directory; a lone backslash would
  // mean the root of the drive.
  if (path.empty() || IsSeparator(path.back())) return path;
  return path + '\\';
}

int64_t FileSizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!AttributesOf(path, data) || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return 0;
  return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::string FollowSymbolicLink(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!AttributesOf(path, data) || (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return path;
  HANDLE file = OpenForMetadata(path);
  if (file == INVALID_HANDLE_VALUE) return path;
  std::wstring target(32768, L'\0');
  const DWORD length = ::GetFinalPathNameByHandleW(file, target.data(), static_cast<DWORD>(target.size()), 0);
  ::CloseHandle(file);
  // When the buffer is too small the call returns the size it needs, so a length not below the
  // buffer size means that no path was written.
  if (length == 0 || length >= target.size()) return path;
  target.resize(length);
  return Narrow(WithoutLongPathPrefix(target));
}

bool IsDirectory(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  return AttributesOf(path, data) && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Windows has no access() that answers for the access list: a file is made and removed again.
bool MayCreateFilesIn(const std::string& directory) {
  static std::mt19937 numbers{std::random_device{}()};
  const std::wstring probe = Widen(IncludeBackslash(directory)) + L".vq-probe-" + std::to_wstring(numbers());
  // CREATE_NEW keeps the probe from touching an existing file, and closing the handle removes it
  // again, which is why DELETE access is asked for.
  HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(file);
  return true;
}

// Both separators count. The root keeps its separator ("C:\", "\"); a drive-relative name
// ("C:x") lies in "C:".
std::string ParentDirectory(const std::string& path) {
  const size_t separator = path.find_last_of("\\/");
  if (separator == std::string::npos) {
    return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : ".";
  }
  // In "C:\x" the separator is at 2 and stays, giving "C:\"; in "C:\a\x" it is at 4 and goes,
  // giving "C:\a".
  const bool root = separator == 0 || (separator == 2 && path[1] == ':');
  return path.substr(0, root ? separator + 1 : separator);
}

// With no separator, npos + 1 wraps round to 0 and the whole path is the name; "C:x" gives "x",
// and "a\" gives an empty name.
std::string FileNameOf(const std::string& path) { return path.substr(path.find_last_of("\\/:") + 1); }

// Two hard links to one file count as the same. If either path cannot be opened the answer is
// false, even when both are spelled alike.
bool IsSameFile(const std::string& a, const std::string& b) {
  TFileIdentity first;
  TFileIdentity second;
  return IdentityOf(a, first) && IdentityOf(b, second) && first == second;
}
