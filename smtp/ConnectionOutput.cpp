/*
 * Fetches the handler afresh for each write; without one, EVqNotConnected is raised.
 */
#include "smtp/ConnectionOutput.h"

TVqIOHandler& TVqConnectionOutput::Handler() const {
  if (!connection_.IOHandler()) throw EVqNotConnected("Not Connected");
  return *connection_.IOHandler();
}
