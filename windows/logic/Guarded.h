#pragma once
// Every event a view forwards to the window logic runs through Guarded: an exception must
// never unwind through a toolkit's event dispatch. What escapes is reported by
// ReportUnexpectedError.
#include <exception>
#include <string>

// Interactive: shows the text in a message box. Batch: the run cannot be trusted any more,
// so the text goes to stderr and the process ends with exit code 1.
void ReportUnexpectedError(const std::string& text);

template <class Body>
void Guarded(Body&& body) {
  try {
    body();
  } catch (const std::exception& error) {
    ReportUnexpectedError(error.what());
  } catch (...) {
    ReportUnexpectedError("Unbekannter Fehler.");
  }
}
