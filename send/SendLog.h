#pragma once
#include <string>

// A line of the send run's trace, written only while logging is on. Once a mail may have
// gone out the trace never decides a mail's fate: a line that cannot be written ends the
// trace for the rest of the send run, and the failure is reported on its own when the run
// is over. A trace that fails before the first mail stops the run (see RunLogFailure).
// Safe from the threads of a run's parallel connections: each line is written whole, and on
// a thread that names its connection (TLogConnection) it begins with that name.
void LogLine(const std::string& text);

// While it lives, the lines this thread writes begin with "[n] ", naming the connection the
// thread serves, so that the trace of several connections at once stays readable.
class TLogConnection {
 public:
  explicit TLogConnection(int number);
  ~TLogConnection();
  TLogConnection(const TLogConnection&) = delete;
  TLogConnection& operator=(const TLogConnection&) = delete;
};

// Starts a send run's trace afresh, written when logEnabled (the run flags' choice at the
// start of the run); a failure of an earlier run is forgotten.
void BeginRunLog(bool logEnabled);
// The German message about the first line of this run that could not be written, naming
// the log file and the cause; empty when every line was written. mailsAttempted tells
// whether the run went on to send (the usual case) or stopped before its first mail.
std::string RunLogFailure(bool mailsAttempted = true);
