#include "send/SendRun.h"

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "accounts/AccountStore.h"
#include "accounts/PasswordCommand.h"
#include "platform/AtomicFile.h"
#include "platform/PrintableText.h"
#include "platform/ScopeGuard.h"
#include "platform/TerminationSignal.h"
#include "platform/UserInterface.h"
#include "run/RunState.h"
#include "run/Utilities.h"
#include "send/BulkSend.h"
#include "send/Composition.h"
#include "send/ConnectionThreads.h"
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

// Where one connection shows its progress, and the bar's position, kept for texts that
// leave it unchanged.
struct TProgressView {
  TUserInterface& ui;
  int position = 0;

  void Show(const std::string& text) { ui.ShowProgress(text, position); }
  void Show(const std::string& text, int newPosition) {
    position = newPosition;
    ui.ShowProgress(text, position);
  }
};

void ConnectEvents(TVqSMTP& smtp, TRunContext& run, TProgressView& view) {
  smtp.OnStatus = [&view](TVqComponent*, TVqStatus, const std::string& text) {
    LogLine("    SMTP.Status : " + text);
    view.Show(text);
  };
  smtp.OnConnected = [&view](TVqComponent*) {
    LogLine("    SMTP.Connected : Connected");
    view.Show("Connected");
  };
  smtp.OnDisconnected = [&run, &view](TVqComponent*) {
    run.flags.transferFinished = true;
    LogLine("    SMTP.Disonnected : Disonnected");
    view.Show("Disonnected");
  };
  smtp.OnWorkBegin = [&view](TVqComponent*, TWorkMode, int64_t total) {
    LogLine("    SMTP.WorkBegin : (" + std::to_string(total) + " Bytes )");
    view.Show("WorkBegin : AWorkCountMax : (" + std::to_string(total) + " Bytes )");
  };
  smtp.OnWork = [&run, &view](TVqComponent*, TWorkMode, int64_t count) {
    LogLine("    SMTP.Work : Sende ... (" + std::to_string(count) + " Bytes gesendet)");
    if (run.mailSize > 0) {
      int position = static_cast<int32_t>(static_cast<uint32_t>(count));
      view.Show("Sende ... (" + std::to_string(count) + " Bytes  von " + std::to_string(run.mailSize) + " gesendet)",
                position > 0 ? position : view.position);
    } else {
      view.Show("Sende ... (" + std::to_string(count) + " Bytes gesendet)");
    }
  };
  smtp.OnPlainTextGreeting = [](TVqComponent*) {
    LogLine("    SMTP.TLS : Server antwortet unverschlüsselt, weiter mit STARTTLS");
  };
  smtp.OnWorkEnd = [&run, &view](TVqComponent*, TWorkMode) {
    run.flags.sentOk = true;
    run.flags.transferFinished = true;
    LogLine("    SMTP.WorkEnd : ");
    view.Show("");
  };
}

// The process's components, their events reporting to the run under way.
TSendComponents& Components(TRunContext& run, TProgressView& view) {
  TSendComponents& components = SendComponents();
  ConnectEvents(components.SMTP, run, view);
  return components;
}

void ReportFailure(TRunContext& run, TProgressView& view, const std::string& message) {
  LogLine("    SMTP.Sendmail : Error:" + message);
  run.flags.sentOk = false;
  view.Show(message, 0);
  if (!run.flags.silent) view.ui.ShowMessageBox("Folgender Fehler ist aufgetreten:\r" + message, kCaption);
  view.Show("", 0);
}

// While it lives, closing the progress window cancels: the socket is shut down, so that the
// call in progress fails with the client's own error and the connection is closed after it
// has returned, never from inside it; a per-recipient run also stops waiting.
void ShutDownSocket(TSendComponents& c) {
  if (auto* socket = dynamic_cast<TVqIOHandlerSocket*>(c.SMTP.IOHandler())) socket->Socket().Shutdown();
}

class TCancelWiring {
 public:
  TCancelWiring(TDeliveryWaiter* waiter, std::function<void()> shutDownSockets) {
    UserInterface().SetCancelAction([waiter, shutDownSockets = std::move(shutDownSockets)] {
      if (waiter) waiter->Cancel();
      shutDownSockets();
    });
  }
  ~TCancelWiring() { UserInterface().SetCancelAction({}); }
  TCancelWiring(const TCancelWiring&) = delete;
  TCancelWiring& operator=(const TCancelWiring&) = delete;
};

// Connects, delivers and judges the outcome; every error is reported, none escapes.
bool Transfer(TRunContext& run, TSendComponents& c, TProgressView& view) {
  TCancelWiring cancel(nullptr, [&c] { ShutDownSocket(c); });
  try {
    LogLine("   Starte SMTP.Sendmail");
    c.SMTP.ConnectAndGreet();
    c.SMTP.Deliver(c.Message);
    // The client raises its work-end before Deliver returns; one pass lets the
    // windows catch up. A transfer that never finished counts as not sent.
    view.ui.ProcessMessages();
    bool sent = run.flags.transferFinished && run.flags.sentOk;
    if (sent) {
      LogLine("    SMTP.Sendmail : OK");
    } else {
      LogLine("    SMTP.Sendmail : Error:" + EscapeControls(c.SMTP.LastReply().Summary(), TLineBreaks::Escape));
    }
    view.Show("", 0);
    return sent;
  } catch (const std::exception& e) {
    // The message may carry the server's reply lines: shown with their breaks, never with
    // the server's own control bytes.
    ReportFailure(run, view, EscapeControls(e.what(), TLineBreaks::KeepCrLfPairs));
    return false;
  }
}

// SendMail's steps before the transfer: the client's account settings, the composed message
// and their log lines. Null, with nothing composed, when no account is selected.
const TMailAccount* PrepareMail(TRunContext& run, TSendComponents& c, TProgressView& view, TRunCredentials& credentials,
                                const TTextBodies& bodies, const std::string* singleAddress) {
  run.flags.sentOk = false;
  ClearMessage(run, c.Message);
  LogLine("  Starte SendMail");

  if (run.SelectedAccount() == nullptr) {
    // Nothing is composed or sent without an account.
    LogLine("   Bitte Account auswählen.");
    if (!run.flags.silent) view.ui.ShowMessageBox("Bitte Account auswählen.", kCaption);
    return nullptr;
  }
  const TMailAccount& account = *run.SelectedAccount();
  ConfigureAccount(c.SMTP, account, run.readTimeout, credentials);

  AddMailerLine(run, c.Message);
  LogLine("   SMTPServer:" + account.SMTPServer);
  LogLine("   SMTPUsername : " + account.SMTPUser);
  LogLine("   SMTPAuthenticationType : " + AuthenticationTypeName(account.SMTPAuth));
  LogLine("   SMTPPort : " + std::to_string(account.SMTPPort));
  ComposeContent(run, c.Message, account, bodies, singleAddress);

  if (run.mailSize == 0) view.ui.HideProgressBar();
  view.ui.SetProgressMaximum(run.mailSize);
  view.position = 0;
  return &account;
}

// PrepareMail, where a secret that cannot be had fails this mail rather than the run:
// reported like a failed send, nothing composed is sent.
const TMailAccount* PrepareMailOrReport(TRunContext& run, TSendComponents& c, TProgressView& view,
                                        TRunCredentials& credentials) {
  try {
    return PrepareMail(run, c, view, credentials, MakeTextBodies(run.request), nullptr);
  } catch (const EPasswordCommandError& e) {
    ReportFailure(run, view, e.what());
  } catch (const EAccountPasswordUnreachable& e) {
    ReportFailure(run, view, e.what());
  }
  return nullptr;
}

// The single mail of a run that is not per recipient.
bool SendMail(TRunContext& run, TRunCredentials& credentials) {
  TProgressView view{UserInterface()};
  TSendComponents& c = Components(run, view);
  c.SMTP.SetIOHandler(nullptr);
  const TMailAccount* prepared = PrepareMailOrReport(run, c, view, credentials);
  if (!prepared) {
    LogLine("  Ende SendMail");
    return false;
  }
  const TMailAccount& account = *prepared;

  bool sent = false;
  try {
    ConfigureTransport(c.SMTP, c.logins, account, MakeOAuthTokenSource(account, credentials, run.readTimeout));
    sent = Transfer(run, c, view);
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

void NotSentBox(const TRunContext& run, TUserInterface& ui) {
  if (!run.flags.silent) ui.ShowMessageBox("Die Email konnte NICHT versendet werden.", kCaption);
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

// One connection of a per-recipient run and what it works on: its client and message, its
// own copy of the run context (the composed mail's size and the flags of its mails) and its
// view. The lock guards what the connections share: the run's secrets, the composition and
// the client's socket while it is replaced (a cancel shuts it down from the run's thread).
struct TConnection {
  TSendComponents& c;
  TRunContext& run;
  TProgressView& view;
  TRunCredentials& credentials;
  std::mutex& lock;
  const TTextBodies& bodies;              // of every mail of the run
  const TMailAccount* account = nullptr;  // of the mail composed last
};

// The steps refer to the connection, which must outlive them.
TBulkMailSteps StepsOf(TConnection& connection) {
  TConnection& on = connection;
  TBulkMailSteps steps;
  steps.compose = [&on](const std::string* address) {
    const std::lock_guard guard(on.lock);
    on.account = PrepareMail(on.run, on.c, on.view, on.credentials, on.bodies, address);
    return on.account != nullptr;
  };
  steps.configureConnection = [&on] {
    const std::lock_guard guard(on.lock);
    on.c.SMTP.SetIOHandler(nullptr);
    ConfigureAccount(on.c.SMTP, *on.account, on.run.readTimeout, on.credentials);
    ConfigureTransport(
        on.c.SMTP, on.c.logins, *on.account,
        LockedTokenSource(MakeOAuthTokenSource(*on.account, on.credentials, on.run.readTimeout), on.lock));
  };
  steps.progress = [&on](const std::string& text) { on.view.Show(text); };
  // The reason may carry the server's reply: shown with its breaks, never with its control bytes.
  steps.reportFailure = [&on](const std::string& message) {
    ReportFailure(on.run, on.view, EscapeControls(message, TLineBreaks::KeepCrLfPairs));
  };
  steps.notSent = [&on] { NotSentBox(on.run, on.view.ui); };
  return steps;
}

// Today's run: one connection at a time, on the run's own thread.
TBulkRunResult RunOneConnection(TRunContext& run, TRunCredentials& credentials, TBulkShared& shared,
                                TUserWaiter& waiter) {
  TProgressView view{UserInterface()};
  std::mutex lock;
  const TTextBodies bodies = MakeTextBodies(run.request);
  TConnection connection{Components(run, view), run, view, credentials, lock, bodies};
  const TBulkMailSteps steps = StepsOf(connection);
  TCancelWiring cancel(run.delivery.Rules().cancelEndsRun ? &waiter : nullptr,
                       [&connection] { ShutDownSocket(connection.c); });
  return RunBulkSend(connection.c.SMTP, connection.c.Message, shared, run, steps, waiter);
}

// MailsInParallel connections at once, each on a thread of its own that takes the next
// address from the shared list; the run's thread serves the windows meanwhile. Every line
// a connection logs begins with its number.
TBulkRunResult RunParallel(TRunContext& run, TRunCredentials& credentials, TBulkShared& shared, TUserWaiter& waiter) {
  const int count = run.delivery.mailsInParallel;
  TRelayedInterface relay;
  std::mutex lock;
  const TTextBodies bodies = MakeTextBodies(run.request);
  // Each connection's components, made and ended by its thread; under the lock, so that a
  // cancel finds each socket still there.
  std::vector<std::unique_ptr<TSendComponents>> components(static_cast<size_t>(count));
  std::vector<TBulkRunResult> results(static_cast<size_t>(count));

  UserInterface().HideProgressBar();
  TCancelWiring cancel(&waiter, [&] {
    const std::lock_guard guard(lock);
    for (const auto& c : components)
      if (c) ShutDownSocket(*c);
  });
  RunConnectionThreads(
      count,
      [&](int number) {
        const size_t index = static_cast<size_t>(number - 1);
        const TLogConnection logName(number);
        TRunContext connectionRun = run;
        TProgressView view{relay};
        TSendComponents* c = nullptr;
        {
          const std::lock_guard guard(lock);
          c = (components[index] = std::make_unique<TSendComponents>()).get();
        }
        // Ends the components while what their events report to still lives.
        const TScopeGuard end([&] {
          const std::lock_guard guard(lock);
          components[index].reset();
        });
        ConnectEvents(c->SMTP, connectionRun, view);
        TConnection connection{*c, connectionRun, view, credentials, lock, bodies};
        const TBulkMailSteps steps = StepsOf(connection);
        TConnectionWaiter connectionWaiter(waiter);
        results[index] = RunBulkSend(c->SMTP, c->Message, shared, connectionRun, steps, connectionWaiter);
      },
      relay, UserInterface(), [&waiter] { waiter.Cancel(); });

  TBulkRunResult result;
  for (const TBulkRunResult& one : results) {
    result.allSent = result.allSent && one.allSent;
    result.stoppedEarly = result.stoppedEarly || one.stoppedEarly;
  }
  return result;
}

// A per-recipient run under the delivery settings and their rules (DeliverySettings.h).
bool RunBulk(TRunContext& run, TRunCredentials& credentials, TRecipientSource& recipients) {
  if (!FailedListWritable(run, run.delivery.failedRecipientsFile)) return false;
  const TPerRecipientRules rules = run.delivery.Rules();
  TUserWaiter waiter;
  TRateLimiter limiter(run.delivery.mailsPerMinute);
  TFailedRecipientsReport report;
  TBulkShared shared{recipients, limiter, report};
  const TBulkRunResult result = run.delivery.mailsInParallel > 1 ? RunParallel(run, credentials, shared, waiter)
                                                                 : RunOneConnection(run, credentials, shared, waiter);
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
  std::unique_ptr<TRecipientSource> recipients;
  if (perRecipient) recipients = std::make_unique<TRecipientSource>(run.request);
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
    allSent = RunBulk(run, credentials, *recipients);
  } else {
    LogLine(" DoSending (OneMailPerReceipt=false)");
    allSent = SendMail(run, credentials);
    if (!allSent) NotSentBox(run, UserInterface());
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
