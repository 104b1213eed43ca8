#include "send/SendLog.h"

#include <cstring>

#include "run/LogFile.h"

namespace {

// The trace of the send run under way. Kept here rather than handed to every routine that
// writes a line, since the trace is written from every step of the send run.
bool runLogEnabled = false;
int runLogError = 0;  // error number of the first line of the run that was not written

}  // namespace

void LogLine(const std::string& text) {
  if (!runLogEnabled || runLogError != 0) return;
  runLogError = AppendLog(text);
}

void BeginRunLog(bool logEnabled) {
  runLogEnabled = logEnabled;
  runLogError = 0;
}

std::string RunLogFailure(bool mailsAttempted) {
  if (runLogError == 0) return {};
  const std::string failure = "Die Protokolldatei \"" + LogFilePath() +
                              "\" konnte nicht geschrieben werden: " + std::strerror(runLogError) + ".\r";
  const std::string what = mailsAttempted ? "Das Protokoll dieses Versands ist deshalb unvollständig; auf das "
                                            "Versenden der Emails hat das keinen Einfluss."
                                          : "Ohne das verlangte Protokoll wurde keine Email gesendet.";
  return failure + what + " Bitte freien Speicherplatz und Schreibrechte prüfen.";
}
