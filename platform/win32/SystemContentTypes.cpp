#include "platform/SystemContentTypes.h"

#include <windows.h>

#include "platform/win32/WideText.h"

namespace {

// A string value of a key, or empty when the key or the value is missing or not a string.
std::wstring StringValue(HKEY parent, const std::wstring& key, const wchar_t* name) {
  DWORD bytes = 0;
  if (RegGetValueW(parent, key.c_str(), name, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) != ERROR_SUCCESS) return {};
  std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
  bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  if (RegGetValueW(parent, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value.data(), &bytes) != ERROR_SUCCESS) return {};
  value.resize(wcsnlen(value.c_str(), value.size()));
  return value;
}

// The names of the subkeys of a key; none when it cannot be opened.
std::vector<std::wstring> SubkeyNames(HKEY parent, const wchar_t* path) {
  std::vector<std::wstring> names;
  HKEY key = nullptr;
  if (RegOpenKeyExW(parent, path, 0, KEY_ENUMERATE_SUB_KEYS, &key) != ERROR_SUCCESS) return names;
  wchar_t name[256];  // the longest key name the registry allows is 255 characters
  for (DWORD index = 0;; ++index) {
    DWORD length = sizeof name / sizeof name[0];
    const LONG result = RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (result == ERROR_MORE_DATA) continue;
    if (result != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  RegCloseKey(key);
  return names;
}

}  // namespace

std::string SystemContentTypeSource() { return "HKEY_CLASSES_ROOT"; }

TSystemContentTypes ReadSystemContentTypes(const std::string& source) {
  TSystemContentTypes pairs;
  if (source.empty()) return pairs;
  for (const std::wstring& name : SubkeyNames(HKEY_CLASSES_ROOT, L"")) {
    if (name.empty() || name.front() != L'.') continue;
    const std::wstring type = StringValue(HKEY_CLASSES_ROOT, name, L"Content Type");
    if (!type.empty()) pairs.emplace_back(Narrow(name), Narrow(type));
  }
  const std::wstring database = L"MIME\\Database\\Content Type";
  for (const std::wstring& type : SubkeyNames(HKEY_CLASSES_ROOT, database.c_str())) {
    const std::wstring extension = StringValue(HKEY_CLASSES_ROOT, database + L"\\" + type, L"Extension");
    if (!extension.empty()) pairs.emplace_back(Narrow(extension), Narrow(type));
  }
  return pairs;
}
