#include "send/SendRun.h"

#include <cstdio>
#include <exception>

#include "accounts/AccountStore.h"
#include "accounts/PasswordCommand.h"
#include "platform/AtomicFile.h"
#include "platform/PrintableText.h"
#include "platform/TerminationSignal.h"
#include "platform/UserInterface.h"
#include "run/RunState.h"
#include "run/Utilities.h"
#include "send/BulkSend.h"
#include "send/Composition.h"
#include "send/DeliverySettings.h"
#include "send/OAuthTokenSource.h"
#include "send/RunContext.h"
#include "send/SendComponents.h"
#include "send/SendLog.h"
#include "send/TransportSetup.h"
#include "smtp/connection/VqIOHandlerSocket.h"

namespace {

constexpr const char* kCaption = "Velquint - Hinweis";
bool sendRunActive = false;
int progressPosition = 0;  // the bar's position, kept for texts that leave it unchanged

void Progress(const std::string& text) { UserInterface().ShowProgress(text, progressPosition); }

void Progress(const std::string& text, int position) {
  progressPosition = position;
  UserInterface().ShowProgress(text, position);
}

void ConnectEvents(TVqSMTP& smtp, TRunContext& run) {
  smtp.OnStatus = [](TVqComponent*, TVqStatus, const std::string& text) {
    LogLine("    SMTP.Status : " + text);
    Progress(text);
  };
  smtp.OnConnected = [](TVqComponent*) {
    LogLine("    SMTP.Connected : Connected");
    Progress("Connected");
  };
  smtp.OnDisconnected = [&run](TVqComponent*) {
    run.flags.transferFinished = true;
    LogLine("    SMTP.Disonnected : Disonnected");
    Progress("Disonnected");
  };
  smtp.OnWorkBegin = [](TVqComponent*, TWorkMode, int64_t total) {
    LogLine("    SMTP.WorkBegin : (" + std::to_string(total) + " Bytes )");
    Progress("WorkBegin : AWorkCountMax : (" + std::to_string(total) + " Bytes )");
  };
  smtp.OnWork = [&run](TVqComponent*, TWorkMode, int64_t count) {
    LogLine("    SMTP.Work : Sende ... (" + std::to_string(count) + " Bytes gesendet)");
    if (run.mailSize > 0) {
      int position = static_cast<int32_t>(static_cast<uint32_t>(count));
      Progress("Sende ... (" + std::to_string(count) + " Bytes  von " + std::to_string(run.mailSize) + " gesendet)",
               position > 0 ? position : progressPosition);
    } else {
      Progress("Sende ... (" + std::to_string(count) + " Bytes gesendet)");
    }
  };
  smtp.OnPlainTextGreeting = [](TVqComponent*) {
    LogLine("    SMTP.TLS : Server antwortet unverschlüsselt, weiter mit STARTTLS");
  };
  smtp.OnWorkEnd = [&run](TVqComponent*, TWorkMode) {
    run.flags.sentOk = true;
    run.flags.transferFinished = true;
    LogLine("    SMTP.WorkEnd : ");
    Progress("");
  };
}

// The events report to the run under way.
TSendComponents& Components(TRunContext& run) {
  TSendComponents& components = SendComponents();
  ConnectEvents(components.SMTP, run);
  return components;
}

void ReportFailure(TRunContext& run, const std::string& message) {
  LogLine("    SMTP.Sendmail : Error:" + message);
  run.flags.sentOk = false;
  Progress(message, 0);
  if (!run.flags.silent) ShowMessageBox("Folgender Fehler ist aufgetreten:\r" + message, kCaption);
  Progress("", 0);
}

// While it lives, closing the progress window cancels: the socket is shut down, so that the
// call in progress fails with the client's own error and the connection is closed after it
// has returned, never from inside it; a per-recipient run also stops waiting.
class TCancelWiring {
 public:
  TCancelWiring(TSendComponents& c, TDeliveryWaiter* waiter) {
    UserInterface().SetCancelAction([&c, waiter] {
      if (waiter) waiter->Cancel();
      if (auto* socket = dynamic_cast<TVqIOHandlerSocket*>(c.SMTP.IOHandler())) socket->Socket().Shutdown();
    });
  }
  ~TCancelWiring() { UserInterface().SetCancelAction({}); }
  TCancelWiring(const TCancelWiring&) = delete;
  TCancelWiring& operator=(const TCancelWiring&) = delete;
};

// Connects, delivers and judges the outcome; every error is reported, none escapes.
bool Transfer(TRunContext& run, TSendComponents& c) {
  TCancelWiring cancel(c, nullptr);
  try {
    LogLine("   Starte SMTP.Sendmail");
    c.SMTP.ConnectAndGreet();
    c.SMTP.Deliver(c.Message);
    // The client raises its work-end before Deliver returns; one pass lets the
    // windows catch up. A transfer that never finished counts as not sent.
    UserInterface().ProcessMessages();
    bool sent = run.flags.transferFinished && run.flags.sentOk;
    if (sent) {
      LogLine("    SMTP.Sendmail : OK");
    } else {
      LogLine("    SMTP.Sendmail : Error:" + EscapeControls(c.SMTP.LastReply().Summary(), TLineBreaks::Escape));
    }
    Progress("", 0);
    return sent;
  } catch (const std::exception& e) {
    // The message may carry the server's reply lines: shown with their breaks, never with
    // the server's own control bytes.
    ReportFailure(run, EscapeControls(e.what(), TLineBreaks::KeepCrLfPairs));
    return false;
  }
}

// SendMail's steps before the transfer: the client's account settings, the composed message
// and their log lines. Null, with nothing composed, when no account is selected.
const TMailAccount* PrepareMail(TRunContext& run, TSendComponents& c, TRunCredentials& credentials,
                                const std::string* singleAddress) {
  run.flags.sentOk = false;
  ClearMessage(run, c.Message);
  LogLine("  Starte SendMail");

  if (run.SelectedAccount() == nullptr) {
    // Nothing is composed or sent without an account.
    LogLine("   Bitte Account auswählen.");
    if (!run.flags.silent) ShowMessageBox("Bitte Account auswählen.", kCaption);
    return nullptr;
  }
  const TMailAccount& account = *run.SelectedAccount();
  ConfigureAccount(c.SMTP, account, run.readTimeout, credentials);

  AddMailerLine(run, c.Message);
  LogLine("   SMTPServer:" + account.SMTPServer);
  LogLine("   SMTPUsername : " + account.SMTPUser);
  LogLine("   SMTPAuthenticationType : " + AuthenticationTypeName(account.SMTPAuth));
  LogLine("   SMTPPort : " + std::to_string(account.SMTPPort));
  ComposeContent(run, c.Message, account, singleAddress);

  if (run.mailSize == 0) UserInterface().HideProgressBar();
  UserInterface().SetProgressMaximum(run.mailSize);
  progressPosition = 0;
  return &account;
}

// PrepareMail, where a secret that cannot be had fails this mail rather than the run:
// reported like a failed send, nothing composed is sent.
const TMailAccount* PrepareMailOrReport(TRunContext& run, TSendComponents& c, TRunCredentials& credentials) {
  try {
    return PrepareMail(run, c, credentials, nullptr);
  } catch (const EPasswordCommandError& e) {
    ReportFailure(run, e.what());
  } catch (const EAccountPasswordUnreachable& e) {
    ReportFailure(run, e.what());
  }
  return nullptr;
}

// The single mail of a run that is not per recipient.
bool SendMail(TRunContext& run, TRunCredentials& credentials) {
  TSendComponents& c = Components(run);
  c.SMTP.SetIOHandler(nullptr);
  const TMailAccount* prepared = PrepareMailOrReport(run, c, credentials);
  if (!prepared) {
    LogLine("  Ende SendMail");
    return false;
  }
  const TMailAccount& account = *prepared;

  bool sent = false;
  try {
    ConfigureTransport(c.SMTP, c.logins, account, MakeOAuthTokenSource(account, credentials, run.readTimeout));
    sent = Transfer(run, c);
  } catch (...) {
    try {
      c.SMTP.QuitAndClose(true);
    } catch (...) {
      // The first error is the one to report.
    }
    throw;
  }
  c.SMTP.QuitAndClose(true);
  LogLine("  Ende SendMail");
  return sent;
}

// After the run, so that a box never holds up a connection that is open.
void ReportLogFailure(const TRunContext& run, bool mailsAttempted) {
  std::string message = RunLogFailure(mailsAttempted);
  if (!message.empty() && !run.flags.silent) ShowMessageBox(message, kCaption);
}

void NotSentBox(const TRunContext& run) {
  if (!run.flags.silent) ShowMessageBox("Die Email konnte NICHT versendet werden.", kCaption);
}

// A comma inside a quoted display name or a comment does not separate addresses.
bool OpensQuoteOrComment(const std::string& text) {
  TVqEMailAddressList parsed;
  return parsed.SetAddressesText(text) != TAddressTextEnd::Closed;
}

// The single To addresses of a per-recipient run. Empty entries (two separators in a row,
// a trailing separator) are left out, since each would send one mail to everyone; when
// nothing but empty entries remains, the one empty entry gives the mail to CC and BCC.
std::vector<std::string> RecipientList(const TMailRequest& request) {
  std::string to = request.mailTo;
  if (!to.empty() && to.back() == ';') to.pop_back();
  std::vector<std::string> entries;
  SplitText(NormalizeAddresses(to), ',', '#', entries);
  std::vector<std::string> list;
  std::string pending;  // pieces of one address whose quote or comment is still open
  for (std::string& entry : entries) {
    pending = pending.empty() ? std::move(entry) : pending + "," + entry;
    if (OpensQuoteOrComment(pending)) continue;
    if (!pending.empty()) list.push_back(std::move(pending));
    pending.clear();
  }
  if (!pending.empty()) list.push_back(std::move(pending));
  if (list.empty()) list.emplace_back();
  return list;
}

void LogTermination() {
  LogLine(" DoSending (Abbruch durch " + TerminationSignalName() + ": die übrigen Empfänger wurden nicht erreicht)");
}

// Shown, logged and on stderr: a problem of the run as a whole, not of one mail.
void ReportRunProblem(const TRunContext& run, const std::string& message) {
  LogLine(" DoSending (" + message + ")");
  // A silent run shows no box, but the caller of a batch job still learns why.
  if (run.flags.silent) {
    std::fprintf(stderr, "Velquint: %s\n", message.c_str());
  } else {
    ShowMessageBox(message, kCaption);
  }
}

// The list of failed recipients is the record of who did not get the mail: a run that
// could not write it is not started.
bool FailedListWritable(const TRunContext& run, const std::string& path) {
  if (path.empty()) return true;
  const std::string problem = AtomicWriteProblem(path);
  if (problem.empty()) return true;
  ReportRunProblem(run, "Die Liste der nicht erreichten Empfänger kann nicht in \"" + path + "\" geschrieben werden: " +
                            problem + ". Bitte bei /FAILEDLIST: einen Pfad in einem beschreibbaren Ordner angeben.");
  return false;
}

// A per-recipient run under the delivery settings and their rules (DeliverySettings.h).
bool RunBulk(TRunContext& run, TRunCredentials& credentials, const std::vector<std::string>& recipients) {
  if (!FailedListWritable(run, run.delivery.failedRecipientsFile)) return false;
  TSendComponents& c = Components(run);
  const TMailAccount* account = nullptr;
  TBulkMailSteps steps;
  steps.compose = [&](const std::string* address) {
    account = PrepareMail(run, c, credentials, address);
    return account != nullptr;
  };
  steps.configureConnection = [&] {
    c.SMTP.SetIOHandler(nullptr);
    ConfigureAccount(c.SMTP, *account, run.readTimeout, credentials);
    ConfigureTransport(c.SMTP, c.logins, *account, MakeOAuthTokenSource(*account, credentials, run.readTimeout));
  };
  steps.progress = [](const std::string& text) { Progress(text); };
  // The reason may carry the server's reply: shown with its breaks, never with its control bytes.
  steps.reportFailure = [&run](const std::string& message) {
    ReportFailure(run, EscapeControls(message, TLineBreaks::KeepCrLfPairs));
  };
  steps.notSent = [&run] { NotSentBox(run); };

  const TPerRecipientRules rules = run.delivery.Rules();
  TUserWaiter waiter;
  TCancelWiring cancel(c, rules.cancelEndsRun ? &waiter : nullptr);

  TFailedRecipientsReport report;
  const TBulkRunResult result = RunBulkSend(c.SMTP, c.Message, recipients, run, steps, waiter, report);
  // A run that accounts for the recipients it did not try notes any stop; one that
  // simply ends notes the stop that left recipients out.
  if (TerminationRequested() && (rules.accountsForUntried || result.stoppedEarly)) LogTermination();
  if (!rules.reportsSummary) return result.allSent;
  const std::string summary = report.Summary();
  LogLine(" DoSending (" + summary + ")");
  if (!run.delivery.failedRecipientsFile.empty()) {
    try {
      report.WriteFile(run.delivery.failedRecipientsFile);
    } catch (const std::exception& e) {
      ReportRunProblem(run, "Die Liste der nicht erreichten Empfänger konnte nicht in \"" +
                                run.delivery.failedRecipientsFile + "\" geschrieben werden: " + e.what());
    }
  }
  std::fprintf(stderr, "%s\n", summary.c_str());
  return result.allSent;
}

// False when the run stopped before its first mail because the log it was asked for
// cannot be written.
bool RunSend(TRunContext& run) {
  const bool perRecipient = run.request.oneMailPerRecipient;
  std::vector<std::string> recipients;
  if (perRecipient) recipients = RecipientList(run.request);
  TRunCredentials credentials(run.IniPath(), PasswordCommandLimit(run.IniPath(), run.readTimeout));

  UserInterface().BeginSendRun();
  UserInterface().ProcessMessages();
  run.flags.transferFinished = false;
  LogLine(std::string(81, '='));
  LogLine("Velquint " + run.versionText + " - Debuglog");
  LogLine(std::string(81, '='));
  LogLine("Starte DoSending");
  if (!RunLogFailure().empty()) {
    // Nothing is sent yet: a run asked to leave a trace does not go without one.
    UserInterface().EndSendRun();
    run.flags.sentOk = false;
    return false;
  }

  bool allSent = true;
  if (perRecipient) {
    LogLine(" DoSending (OneMailPerReceipt=true)");
    allSent = RunBulk(run, credentials, recipients);
  } else {
    LogLine(" DoSending (OneMailPerReceipt=false)");
    allSent = SendMail(run, credentials);
    if (!allSent) NotSentBox(run);
  }

  UserInterface().EndSendRun();
  LogLine("Ende DoSending");
  // The run counts as sent only when every mail went out.
  run.flags.sentOk = allSent;
  return true;
}

}  // namespace

TSendComponents& SendComponents() {
  static TSendComponents components;
  return components;
}

void DoSending(TRunContext& run) {
  if (sendRunActive) return;  // one send run at a time
  sendRunActive = true;
  BeginRunLog(run.flags.logEnabled);
  bool mailsAttempted = true;
  try {
    mailsAttempted = RunSend(run);
  } catch (...) {
    sendRunActive = false;
    ReportLogFailure(run, mailsAttempted);
    throw;
  }
  sendRunActive = false;
  ReportLogFailure(run, mailsAttempted);
}
