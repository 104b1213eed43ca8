#include "run/LogFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/FileUtils.h"
#include "platform/PrintableText.h"
#include "platform/ProgramPaths.h"
#include "platform/VqStream.h"

namespace {

// The user's date and time format, without changing the process locale (which would
// change the English texts of the mail headers).
locale_t UserTimeLocale() {
  static locale_t locale = [] {
    locale_t user = ::newlocale(LC_TIME_MASK, "", locale_t{});
    return user != locale_t{} ? user : ::newlocale(LC_TIME_MASK, "C", locale_t{});
  }();
  return locale;
}

// 0 when the whole line is on file, else the error number of the step that failed.
int AppendLine(const std::string& path, const std::string& line) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  std::string_view rest = line;
  while (!rest.empty()) {
    ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int error = errno;
      ::close(fd);
      return error;
    }
    rest.remove_prefix(static_cast<size_t>(n));
  }
  return ::close(fd) == 0 ? 0 : errno;
}

}  // namespace

std::string LogFilePath() { return IncludeBackslash(ProgramDirectory()) + kLogFileName; }

std::string LogTimeStamp(const std::tm& time, locale_t timeLocale) {
  bool midnight = time.tm_hour == 0 && time.tm_min == 0 && time.tm_sec == 0;
  char text[256];
  size_t length = ::strftime_l(text, sizeof text, midnight ? "%x" : "%x %X", &time, timeLocale);
  return std::string(text, length);
}

std::string FormatLogLine(const std::string& timeStamp, std::string_view text) {
  return timeStamp + " : " + EscapeControls(text, TLineBreaks::ToBlanks) + '\n';
}

int AppendLog(const std::string& text) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return AppendLine(LogFilePath(), FormatLogLine(LogTimeStamp(local, UserTimeLocale()), text));
}

void WriteLog(const std::string& text) {
  int error = AppendLog(text);
  if (error != 0) throw EFileError("Error writing file \"" + LogFilePath() + "\". " + std::strerror(error));
}
