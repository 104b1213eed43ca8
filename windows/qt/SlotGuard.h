#pragma once
// Every slot of the Qt windows runs guarded (windows/logic/Guarded.h).
#include <QObject>

#include "windows/logic/Guarded.h"

// Connects a signal to a body without arguments that runs guarded.
template <class Sender, class Signal, class Body>
void ConnectGuarded(Sender* sender, Signal signal, QObject* context, Body body) {
  QObject::connect(sender, signal, context, [body = std::move(body)] { Guarded(body); });
}
