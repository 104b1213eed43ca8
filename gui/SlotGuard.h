#pragma once
// Every slot of the windows runs through Guarded: an exception must never unwind through
// Qt's event dispatch. What escapes a slot is reported by ReportUnexpectedError.
#include <QObject>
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

// Connects a signal to a body without arguments that runs guarded.
template <class Sender, class Signal, class Body>
void ConnectGuarded(Sender* sender, Signal signal, QObject* context, Body body) {
  QObject::connect(sender, signal, context, [body = std::move(body)] { Guarded(body); });
}
