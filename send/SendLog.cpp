#include "send/SendLog.h"

#include <cstring>

#include "run/LogFile.h"
#include "run/RunState.h"

namespace {

int runLogError = 0;  // error number of the first line of the run that was not written

}  // namespace

void LogLine(const std::string& text) {
  if (!RunFlags.logEnabled || runLogError != 0) return;
  runLogError = AppendLog(text);
}

void BeginRunLog() { runLogError = 0; }

std::string RunLogFailure() {
  if (runLogError == 0) return {};
  return "Die Protokolldatei \"" + LogFilePath() + "\" konnte nicht geschrieben werden: " + std::strerror(runLogError) +
         ".\rDas Protokoll dieses Versands ist deshalb unvollständig; auf das Versenden der Emails hat das "
         "keinen Einfluss. Bitte freien Speicherplatz und Schreibrechte prüfen.";
}
