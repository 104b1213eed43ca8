#include "smtp/ConnectionOutput.h"

#include "smtp/connection/VqTCPStream.h"

TVqIOHandler& TVqConnectionOutput::Handler() const {
  if (!connection_.IOHandler()) throw EVqNotConnected("Not Connected");
  return *connection_.IOHandler();
}

void TVqConnectionOutput::WriteInPortions(int32_t portion, const std::function<void(TVqStream&)>& write) {
  TVqTCPStream stream(Handler(), portion);
  write(stream);
  stream.Close();
}
