// Built into the executable, not into the window module: the module does not link the
// core, it uses the executable's copy (one AccountTable, one MailRequest). Naming here
// every core routine the windows call makes the linker keep it in the executable, which
// exports it to the module when it is loaded.
#include "accounts/AccountStore.h"
#include "run/RunState.h"
#include "platform/AsciiText.h"
#include "platform/IniProfile.h"
#include "platform/ProgramPaths.h"
#include "platform/TextFile.h"
#include "platform/UserInterface.h"
#include "send/SendRun.h"

[[gnu::used]] const void* const kWindowModuleImports[] = {
    reinterpret_cast<const void*>(&LoadAccounts),
    reinterpret_cast<const void*>(&SaveAccounts),
    reinterpret_cast<const void*>(&EraseIniSection),
    reinterpret_cast<const void*>(&ReadTextFileLines),
    reinterpret_cast<const void*>(&CompareTextAscii),
    reinterpret_cast<const void*>(&DoSending),
    reinterpret_cast<const void*>(&UserInterface),
    &IniFilePath,
    &RunFlags,
    &MailRequest,
    &AccountTable,
    &versionText,
};
