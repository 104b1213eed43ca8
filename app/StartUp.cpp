#include "app/StartUp.h"

#include <exception>

#include "accounts/AccountStore.h"
#include "app/DeliveryParameters.h"
#include "app/GuiModule.h"
#include "app/OAuthLogin.h"
#include "app/Parameters.h"
#include "app/Usage.h"
#include "platform/AsciiText.h"
#include "platform/FileUtils.h"
#include "platform/IniProfile.h"
#include "platform/ProgramPaths.h"
#include "platform/TerminationSignal.h"
#include "platform/Version.h"
#include "run/LogFile.h"
#include "run/RunState.h"
#include "run/Utilities.h"
#include "send/DeliverySettings.h"
#include "send/SendRun.h"

namespace {

constexpr int32_t kDefaultReadTimeout = 3000;
constexpr const char* kUnusableParameters =
    "Es wurden entweder ungültige Parameter oder nicht alle erforderlichen Parameter angegeben.";

// Start-up empties the request; the log choice and the account choice are left alone.
void ClearRequest() {
  MailRequest.mailTo.clear();
  MailRequest.mailCC.clear();
  MailRequest.mailBCC.clear();
  MailRequest.subject.clear();
  MailRequest.attachments.clear();
  MailRequest.bodyLines.clear();
  MailRequest.contentType = kContentTypeChoices[0];
  MailRequest.oneMailPerRecipient = false;
  RunFlags.batchMode = false;
}

// Keeps the account lists and the account choice in step with every load of the accounts.
class TAccountsLoadedLink {
 public:
  explicit TAccountsLoadedLink(TFrontEnd& frontEnd) {
    SetAccountsLoadedHandler([&frontEnd] {
      MailRequest.accountIndex = -1;
      frontEnd.AccountsLoaded();
    });
  }
  ~TAccountsLoadedLink() { SetAccountsLoadedHandler(nullptr); }
  TAccountsLoadedLink(const TAccountsLoadedLink&) = delete;
  TAccountsLoadedLink& operator=(const TAccountsLoadedLink&) = delete;
};

// The main window until it is closed; the exit code.
int WindowMode(TFrontEnd& frontEnd) {
  // A display answered but the windows could not be loaded: say which file and why.
  if (!WindowModuleProblem().empty()) {
    ShowMessageBox(WindowModuleProblem(), "Velquint - Fehler");
    return 1;
  }
  return frontEnd.RunMessageLoop();
}

int RunModes(TFrontEnd& frontEnd, const std::vector<std::string>& parameters) {
  // Without windows a run without parameters can only say so: it reads and creates no file.
  if (parameters.empty() && !frontEnd.HasWindows()) return WindowMode(frontEnd);
  FormCreate();
  frontEnd.CreateWindows();
  LoadAccounts();
  if (WantsOAuthLogin(parameters)) return RunOAuthLogin(parameters);
  if (!StartUp(frontEnd, parameters)) return 1;
  if (RunFlags.batchMode) {
    CatchTerminationSignals();
    DoSending();
    return RunFlags.sentOk ? 0 : 1;
  }
  return WindowMode(frontEnd);
}

}  // namespace

void FormCreate() {
  IniFilePath = IncludeBackslash(ProgramDirectory()) + kIniFileName;
  readTimeout = TextToInt(ReadIniValue(IniFilePath, "SETTINGS", "ReadTimeOut", "3000"), kDefaultReadTimeout);
  ReadDeliverySettings(IniFilePath);
}

bool StartUp(TFrontEnd& frontEnd, const std::vector<std::string>& parameters) {
  versionText = "Version " + GetVersionValue(ProgramFilePath(), 2);
  frontEnd.SetTitles("Velquint", "Velquint - " + versionText);
  ClearRequest();
  for (const std::string& parameter : parameters) {
    if (HasOlderKey(parameter, "/LOG")) RunFlags.logEnabled = true;
    MailRequest.log = RunFlags.logEnabled;
  }

  bool usable = true;
  bool explained = false;
  if (!parameters.empty()) {
    RunFlags.batchMode = true;
    usable = ReadParameters(parameters, &explained);
  }
  frontEnd.RequestChanged();
  if (!usable) {
    // After a message that named the fault only the usage line follows.
    if (!RunFlags.silent) {
      ShowMessageBox(explained ? UsageLine() : std::string(kUnusableParameters) + "\r\r" + UsageLine(),
                     "Velquint - Fehler");
    }
    if (RunFlags.logEnabled) WriteLog(std::string(" ") + kUnusableParameters);
  }
  return usable;
}

int ProcessEntry(TFrontEnd& frontEnd, const std::vector<std::string>& parameters) {
  TAccountsLoadedLink link(frontEnd);
  try {
    return RunModes(frontEnd, parameters);
  } catch (const std::exception& error) {
    // Whatever escapes (a file that exists but cannot be read, a log that cannot be
    // written) ends the run as not sent.
    if (!RunFlags.silent) ShowMessageBox(error.what(), "Velquint");
    return 1;
  }
}
