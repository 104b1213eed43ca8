#pragma once
// The optional trace "Logfile.log" beside "Velquint.ini". Callers check
// the run flags' logEnabled before every call.
#include <ctime>
#include <string>
#include <string_view>

#include "platform/LocalTime.h"

// Appends one line: time stamp, " : ", the text. The file is opened and closed for the
// line (created with permissions 0600). Throws EFileError when it cannot be written.
void WriteLog(const std::string& text);
// The same without throwing: 0 when the line is written, else the system's error number.
int AppendLog(const std::string& text);

std::string LogFilePath();
// The region's short date and long time; the date alone at exactly 00:00:00.
std::string LogTimeStamp(const std::tm& time, TDateRegion region);
// One line of the file with its LF; a CR or LF inside the text becomes a blank and any other
// control byte is escaped, so that no text handed in (a server reply, for one) can start a
// line of its own or act on a terminal that shows the file.
std::string FormatLogLine(const std::string& timeStamp, std::string_view text);
