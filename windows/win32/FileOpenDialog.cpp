#include "windows/win32/FileOpenDialog.h"

#include <windows.h>
// The headers below need <windows.h> before them.
#include <commdlg.h>

#include "platform/win32/WideText.h"

namespace {

// Room for many chosen names: the dialog fails rather than cut a selection short.
constexpr DWORD kNameBuffer = 32767;

// The dialog's answer: one full path, or the folder followed by the file names, each ended by
// a NUL and the whole by a second one.
std::vector<std::string> ChosenPaths(const std::wstring& buffer) {
  std::vector<std::wstring> parts;
  for (size_t start = 0; start < buffer.size() && buffer[start] != L'\0';) {
    const size_t end = buffer.find(L'\0', start);
    parts.push_back(buffer.substr(start, end - start));
    start = end + 1;
  }
  std::vector<std::string> paths;
  if (parts.size() == 1) paths.push_back(Narrow(parts.front()));
  for (size_t i = 1; i < parts.size(); ++i) {
    std::wstring folder = parts.front();
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    paths.push_back(Narrow(folder + parts[i]));
  }
  return paths;
}

}  // namespace

std::vector<std::string> ChooseFilesToOpen(HWND owner) {
  std::wstring buffer(kNameBuffer, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = owner;
  dialog.lpstrFile = buffer.data();
  dialog.nMaxFile = kNameBuffer;
  dialog.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                 OFN_ENABLESIZING | OFN_NOCHANGEDIR;
  if (!::GetOpenFileNameW(&dialog)) return {};
  return ChosenPaths(buffer);
}
