#include "platform/TempFile.h"

#include <windows.h>

#include <cstdio>
#include <random>

#include "platform/win32/WideText.h"

namespace {

constexpr int kAttempts = 1000;

// The user's temporary folder (%TMP%, %TEMP%, else the profile's), with its closing backslash.
std::wstring TempDirectory() {
  wchar_t directory[MAX_PATH + 1] = {};
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, directory);
  return length > 0 && length <= MAX_PATH ? std::wstring(directory, length) : std::wstring();
}

}  // namespace

// The profile's temporary folder is the user's own: no other user can read the file.
std::string MakeTempFileName() {
  static std::mt19937 numbers{std::random_device{}()};
  const std::wstring directory = TempDirectory();
  if (directory.empty()) return "";
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    wchar_t name[32];
    std::swprintf(name, sizeof name / sizeof name[0], L"$VQ%X.TMP", static_cast<unsigned>(numbers() & 0xFFFFFF));
    const std::wstring path = directory + name;
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      ::CloseHandle(file);
      return Narrow(path);
    }
    if (::GetLastError() != ERROR_FILE_EXISTS) return "";
  }
  return "";
}

void RemoveTempFile(const std::string& path) { ::DeleteFileW(Widen(path).c_str()); }
