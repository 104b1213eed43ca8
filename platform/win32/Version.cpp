/*
 * Looks up one version string of a file: the index picks a key name, the version resource is
 * loaded into a buffer, and the key is queried under the first translation listed there. A step
 * that fails gives an empty string.
 */
#include "platform/Version.h"

#include <windows.h>

#include <array>
#include <cstdio>
#include <vector>

#include "platform/win32/WideText.h"

namespace {

// Callers choose by position, so reordering changes what an index means: 7 is ProductName.
constexpr std::array<const wchar_t*, 10> kKeys = {
    L"CompanyName",     L"FileDescription",  L"FileVersion", L"InternalName",   L"LegalCopyright",
    L"LegalTradeMarks", L"OriginalFileName", L"ProductName", L"ProductVersion", L"Comments"};

// The string value under the resource's first translation (language and code page); empty
// when the resource has no translation or not this key.
std::string ValueOf(const std::vector<BYTE>& resource, const wchar_t* key) {
  struct TTranslation {
    WORD language;
    WORD codePage;
  };
  void* data = nullptr;
  UINT size = 0;
  if (!::VerQueryValueW(resource.data(), L"\\VarFileInfo\\Translation", &data, &size) || size < sizeof(TTranslation)) {
    return "";
  }
  const auto* first = static_cast<const TTranslation*>(data);
  wchar_t path[64];
  // Language 0x0409 and code page 0x04B0 give \StringFileInfo\040904b0\ProductName; the leading
  // zeros are part of the block's name.
  std::swprintf(path, 64, L"\\StringFileInfo\\%04x%04x\\%ls", first->language, first->codePage, key);
  void* value = nullptr;
  UINT length = 0;  // in characters, the closing zero included
  if (!::VerQueryValueW(resource.data(), path, &value, &length) || length == 0) return "";
  // The value points into resource, so it is converted to a separate string before that buffer
  // goes away.
  return Narrow(static_cast<const wchar_t*>(value));
}

}  // namespace

std::string GetVersionValue(const std::string& path, int index) {
  if (index < 0 || index >= static_cast<int>(kKeys.size())) return "";
  const std::wstring file = Widen(path);
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &ignored);
  if (size == 0) return "";
  std::vector<BYTE> resource(size);
  if (!::GetFileVersionInfoW(file.c_str(), 0, size, resource.data())) return "";
  return ValueOf(resource, kKeys[static_cast<size_t>(index)]);
}
