/*
 * Replaces a file by way of a second one, so that the target is not seen half written:
 * WriteFlushedFileBeside puts the bytes on disk under a fresh name, and RenameFileOver then moves
 * that file over the target. Both return 0 or an error number. The new file lies in the target's
 * own folder because the move, made without leave to copy, cannot cross volumes. RemoveOldOwnFiles
 * clears out files left behind, judged by name, age and owner.
 */
#include "platform/FileReplace.h"

#include <aclapi.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <vector>

#include "platform/FileUtils.h"
#include "platform/win32/SystemError.h"
#include "platform/win32/WideText.h"

namespace {

constexpr int kAttempts = 100;
constexpr char kNameLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string SixLetters() {
  static std::mt19937 numbers{std::random_device{}()};
  // Both bounds are inclusive and sizeof counts the closing zero: 63 - 2 = 61 is the index of the
  // last of the 62 letters.
  std::uniform_int_distribution<size_t> pick(0, sizeof kNameLetters - 2);
  std::string letters(6, ' ');
  for (char& c : letters) c = kNameLetters[pick(numbers)];
  return letters;
}

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    // WriteFile takes a 32-bit length, so larger data goes in pieces: 2.5 GiB is written as 1, 1
    // and 0.5 GiB.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr)) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// 100-nanosecond steps since 1601.
int64_t TicksOf(const FILETIME& time) { return (static_cast<int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime; }

// The user the process runs as, as a security identifier; empty when it cannot be told.
std::vector<unsigned char> ProcessUser() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> user(size);
  const bool known = size > 0 && ::GetTokenInformation(token, TokenUser, user.data(), size, &size);
  ::CloseHandle(token);
  if (!known) return {};
  const PSID sid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
  const auto* bytes = static_cast<const unsigned char*>(sid);
  // The identifier points into the local buffer, so its bytes are copied out before that buffer
  // goes away.
  return std::vector<unsigned char>(bytes, bytes + ::GetLengthSid(sid));
}

bool IsOwnedBy(const std::wstring& path, const std::vector<unsigned char>& user) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                              nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  // An unknown user owns nothing, so RemoveOldOwnFiles then deletes no file. The owner points into
  // the descriptor and must be compared before LocalFree.
  const bool same = !user.empty() && ::EqualSid(owner, const_cast<unsigned char*>(user.data()));
  ::LocalFree(descriptor);
  return same;
}

}  // namespace

// Windows has no permission bits: the new file takes the access list of its folder.
int WriteFlushedFileBeside(const std::string& target, std::string_view bytes, unsigned /*permissions*/,
                           std::string& tempPath) {
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < kAttempts && file == INVALID_HANDLE_VALUE; ++attempt) {
    tempPath = target + "." + SixLetters();
    file =
        ::CreateFileW(Widen(tempPath).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Only a name already taken is worth another try; a missing folder or denied access would fail
    // the same way each time.
    if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) return LastErrno();
  }
  if (file == INVALID_HANDLE_VALUE) return EEXIST;
  bool ok = WriteAll(file, bytes) && ::FlushFileBuffers(file);
  // The error is taken here, before CloseHandle and DeleteFileW can overwrite the system's last
  // error.
  int error = ok ? 0 : LastErrno();
  // A failed close also counts as a failed write, but an earlier error is kept, as it tells the
  // first cause.
  if (!::CloseHandle(file) && ok) {
    ok = false;
    error = LastErrno();
  }
  if (ok) return 0;
  ::DeleteFileW(Widen(tempPath).c_str());
  return error;
}

// MoveFileEx replaces the target in one step; write-through returns only once it is on disk.
int RenameFileOver(const std::string& from, const std::string& to) {
  return ::MoveFileExW(Widen(from).c_str(), Widen(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 0
             : LastErrno();
}

void RemoveFile(const std::string& path) { ::DeleteFileW(Widen(path).c_str()); }

// The rename was written through (above): there is no folder to flush on Windows.
void SyncDirectory(const std::string& /*directory*/) {}

void RemoveOldOwnFiles(const std::string& directory, const std::function<bool(std::string_view)>& matches,
                       std::chrono::seconds age) {
  const std::wstring folder = Widen(IncludeBackslash(directory));
  WIN32_FIND_DATAW entry{};
  HANDLE search =
      ::FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return;
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  // File times count 10,000,000 steps a second, so an age of 60 seconds puts the limit 600,000,000
  // steps before now. A file exactly that old is included.
  const int64_t oldest = TicksOf(now) - static_cast<int64_t>(age.count()) * 10'000'000;
  const std::vector<unsigned char> user = ProcessUser();
  do {
    const bool regular = (entry.dwFileAttributes &
                          (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
    const std::wstring path = folder + entry.cFileName;
    // The owner is asked for last, since that takes a further system call for the file, while the
    // other tests mostly use what the search already returned.
    if (regular && TicksOf(entry.ftLastWriteTime) <= oldest && matches(Narrow(entry.cFileName)) &&
        IsOwnedBy(path, user)) {
      ::DeleteFileW(path.c_str());
    }
  } while (::FindNextFileW(search, &entry));
  ::FindClose(search);
}
