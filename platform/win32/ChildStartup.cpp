/*
 * Builds the start-up block whose attribute list names the handles a new process may inherit, and
 * sets those same handles as its standard streams. The list refers to the memory of handles_, so
 * the object must live until CreateProcessW has returned.
 */
#include "platform/win32/ChildStartup.h"

#include <algorithm>

TChildStartup::TChildStartup(HANDLE input, HANDLE output, HANDLE error) {
  for (HANDLE handle : {input, output, error})
    if (std::find(handles_.begin(), handles_.end(), handle) == handles_.end()) handles_.push_back(handle);
  // This call is expected to fail: it only reports how many bytes the list needs.
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  list_.resize(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_.data());
  listMade_ = ::InitializeProcThreadAttributeList(attributes, 1, 0, &size);
  ready_ = listMade_ && ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                                    handles_.size() * sizeof(HANDLE), nullptr, nullptr);
  startup_.StartupInfo.cb = sizeof startup_;
  startup_.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup_.StartupInfo.hStdInput = input;
  startup_.StartupInfo.hStdOutput = output;
  startup_.StartupInfo.hStdError = error;
  startup_.lpAttributeList = attributes;
}

TChildStartup::~TChildStartup() {
  if (listMade_) ::DeleteProcThreadAttributeList(reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_.data()));
}
