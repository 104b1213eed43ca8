/*
 * Builds a stamped, escaped line and appends it to the log beside the program's settings. WriteLog
 * wraps AppendLog and turns its error number into an exception.
 */
#include "run/LogFile.h"

#include <cstring>

#include "platform/AppendFile.h"
#include "platform/FileUtils.h"
#include "platform/PrintableText.h"
#include "platform/ProgramPaths.h"
#include "platform/VqStream.h"

std::string LogFilePath() { return IncludeBackslash(ProgramDirectory()) + kLogFileName; }

std::string LogTimeStamp(const std::tm& time, TDateRegion region) {
  bool midnight = time.tm_hour == 0 && time.tm_min == 0 && time.tm_sec == 0;
  return RegionalDateText(time, midnight ? TDateParts::ShortDate : TDateParts::ShortDateLongTime, region);
}

std::string FormatLogLine(const std::string& timeStamp, std::string_view text) {
  // The LF is added after escaping, which would otherwise turn it into a blank.
  return timeStamp + " : " + EscapeControls(text, TLineBreaks::ToBlanks) + '\n';
}

int AppendLog(const std::string& text) {
  // If the local time cannot be determined, a default value stands in and the line is still
  // written.
  std::tm local = LocalTimeAt(std::time(nullptr)).value_or(TLocalTime{}).fields;
  return AppendToFile(LogFilePath(), FormatLogLine(LogTimeStamp(local, TDateRegion::User), text), 0600);
}

void WriteLog(const std::string& text) {
  int error = AppendLog(text);
  if (error != 0) throw EFileError("Error writing file \"" + LogFilePath() + "\". " + std::strerror(error));
}
