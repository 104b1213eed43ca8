#include "platform/HostName.h"

#include <windows.h>

#include "platform/win32/WideText.h"

namespace {

std::string ComputerName(COMPUTER_NAME_FORMAT format) {
  wchar_t name[256] = {};
  DWORD size = sizeof name / sizeof name[0];
  if (!::GetComputerNameExW(format, name, &size)) return {};
  return Narrow(std::wstring_view(name, size));
}

}  // namespace

// The DNS host name, else the NetBIOS name (the Windows counterpart of the node name).
std::string LocalHostName() {
  std::string name = ComputerName(ComputerNameDnsHostname);
  return !name.empty() ? name : ComputerName(ComputerNameNetBIOS);
}
