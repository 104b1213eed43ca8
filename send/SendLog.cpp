#include "send/SendLog.h"

#include <cstring>
#include <mutex>

#include "run/LogFile.h"

namespace {

// The trace of the send run under way. Kept here rather than handed to every routine that
// writes a line, since the trace is written from every step of the send run.
bool runLogEnabled = false;
int runLogError = 0;    // error number of the first line of the run that was not written
std::mutex runLogLock;  // one line at a time, from whichever connection's thread
// The connection this thread serves, put before its lines; empty on a run's own thread.
thread_local std::string connectionPrefix;

}  // namespace

void LogLine(const std::string& text) {
  const std::lock_guard lock(runLogLock);
  if (!runLogEnabled || runLogError != 0) return;
  runLogError = AppendLog(connectionPrefix.empty() ? text : connectionPrefix + text);
}

TLogConnection::TLogConnection(int number) { connectionPrefix = "[" + std::to_string(number) + "] "; }

TLogConnection::~TLogConnection() { connectionPrefix.clear(); }

void BeginRunLog(bool logEnabled) {
  const std::lock_guard lock(runLogLock);
  runLogEnabled = logEnabled;
  runLogError = 0;
}

std::string RunLogFailure(bool mailsAttempted) {
  const std::lock_guard lock(runLogLock);
  if (runLogError == 0) return {};
  const std::string failure = "Die Protokolldatei \"" + LogFilePath() +
                              "\" konnte nicht geschrieben werden: " + std::strerror(runLogError) + ".\r";
  const std::string what = mailsAttempted ? "Das Protokoll dieses Versands ist deshalb unvollständig; auf das "
                                            "Versenden der Emails hat das keinen Einfluss."
                                          : "Ohne das verlangte Protokoll wurde keine Email gesendet.";
  return failure + what + " Bitte freien Speicherplatz und Schreibrechte prüfen.";
}
