#include "platform/SystemPaths.h"

#include <shlobj.h>
#include <windows.h>

#include <vector>

#include "platform/FileUtils.h"
#include "platform/win32/WideText.h"

std::string ProgramFilePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return "";
    if (length < path.size()) return Narrow(std::wstring_view(path.data(), length));
    if (path.size() >= 32768) return "";
    path.resize(path.size() * 2);  // a long path: the name was cut off
  }
}

// The roaming application data folder (%APPDATA%), where Windows programs keep the user's settings.
std::string UserConfigHome() {
  wchar_t* folder = nullptr;
  std::string home;
  if (::SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &folder) == S_OK) home = Narrow(folder);
  ::CoTaskMemFree(folder);
  return home;
}

std::string SettingsFolderName() { return "Velquint"; }

// The new folders inherit the access list of the user's profile, which only the user (and
// the administrators) may read.
void MakeDirectories(const std::string& path) {
  std::vector<std::string> missing;
  for (std::string dir = path; !dir.empty() && !IsDirectory(dir); dir = ParentDirectory(dir)) {
    const std::string parent = ParentDirectory(dir);
    missing.push_back(dir);
    if (parent == dir) break;  // a root that is missing: a drive that is not there
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) ::CreateDirectoryW(Widen(*it).c_str(), nullptr);
}
