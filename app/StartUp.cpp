#include "app/StartUp.h"

#include <exception>

#include "accounts/AccountStore.h"
#include "app/OAuthLogin.h"
#include "app/ParameterLine.h"
#include "app/Parameters.h"
#include "app/Usage.h"
#include "platform/AsciiText.h"
#include "platform/FileUtils.h"
#include "platform/IniProfile.h"
#include "platform/ProgramPaths.h"
#include "platform/TerminationSignal.h"
#include "platform/Version.h"
#include "run/LogFile.h"
#include "run/Utilities.h"
#include "send/SendRun.h"

namespace {

constexpr int32_t kDefaultReadTimeout = 3000;
constexpr const char* kUnusableParameters =
    "Es wurden entweder ungültige Parameter oder nicht alle erforderlichen Parameter angegeben.";

// Start-up empties the request; the log choice and the account choice are left alone.
void ClearRequest(TRunContext& run) {
  TMailRequest& request = run.request;
  request.mailTo.clear();
  request.mailCC.clear();
  request.mailBCC.clear();
  request.subject.clear();
  request.attachments.clear();
  request.bodyLines.clear();
  request.contentType = kContentTypeChoices[0];
  request.oneMailPerRecipient = false;
  run.flags.batchMode = false;
}

// Keeps the account lists and the account choice in step with every load of the accounts.
class TAccountsLoadedLink {
 public:
  TAccountsLoadedLink(TFrontEnd& frontEnd, TRunContext& run) : store_(run.store) {
    store_.loaded = [&frontEnd, &run] {
      run.request.accountIndex = -1;
      frontEnd.AccountsLoaded();
    };
  }
  ~TAccountsLoadedLink() { store_.loaded = nullptr; }
  TAccountsLoadedLink(const TAccountsLoadedLink&) = delete;
  TAccountsLoadedLink& operator=(const TAccountsLoadedLink&) = delete;

 private:
  TAccountStore& store_;
};

int RunModes(TFrontEnd& frontEnd, TRunContext& run, const std::vector<std::string>& parameters) {
  // Without windows a run without parameters can only say so: it reads and creates no file.
  if (parameters.empty() && !frontEnd.HasWindows()) return frontEnd.RunMessageLoop();
  FormCreate(run);
  frontEnd.CreateWindows();
  LoadAccounts(run.store);
  if (WantsOAuthLogin(parameters)) return RunOAuthLogin(run, parameters);
  if (!StartUp(frontEnd, run, parameters)) return 1;
  if (run.flags.batchMode) {
    CatchTerminationSignals();
    DoSending(run);
    return run.flags.sentOk ? 0 : 1;
  }
  return frontEnd.RunMessageLoop();
}

}  // namespace

void FormCreate(TRunContext& run) {
  run.store.iniPath = DefaultIniFilePath();
  run.readTimeout = TextToInt(ReadIniValue(run.IniPath(), "SETTINGS", "ReadTimeOut", "3000"), kDefaultReadTimeout);
  run.delivery = ReadDeliverySettings(run.IniPath());
}

bool StartUp(TFrontEnd& frontEnd, TRunContext& run, const std::vector<std::string>& parameters) {
  run.versionText = "Version " + GetVersionValue(ProgramFilePath(), 2);
  frontEnd.SetTitles("Velquint", "Velquint - " + run.versionText);
  ClearRequest(run);
  for (const std::string& parameter : parameters) {
    if (TParameterLine(parameter).Holds(TParameterKey::Log)) run.flags.logEnabled = true;
    run.request.log = run.flags.logEnabled;
  }

  bool usable = true;
  bool explained = false;
  if (!parameters.empty()) {
    run.flags.batchMode = true;
    usable = ReadParameters(run, parameters, &explained);
  }
  frontEnd.RequestChanged();
  if (!usable) {
    // After a message that named the fault only the usage line follows.
    if (!run.flags.silent) {
      ShowMessageBox(explained ? UsageLine() : std::string(kUnusableParameters) + "\r\r" + UsageLine(),
                     "Velquint - Fehler");
    }
    if (run.flags.logEnabled) WriteLog(std::string(" ") + kUnusableParameters);
  }
  return usable;
}

int ProcessEntry(TFrontEnd& frontEnd, TRunContext& run, const std::vector<std::string>& parameters) {
  TAccountsLoadedLink link(frontEnd, run);
  try {
    return RunModes(frontEnd, run, parameters);
  } catch (const std::exception& error) {
    // Whatever escapes (a file that exists but cannot be read, a log that cannot be
    // written) ends the run as not sent.
    if (!run.flags.silent) ShowMessageBox(error.what(), "Velquint");
    return 1;
  }
}
