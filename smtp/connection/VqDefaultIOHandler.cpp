#include "smtp/connection/VqTCPClient.h"

std::unique_ptr<TVqIOHandler> VqCreateDefaultIOHandler() {
  throw EVqNotConnected("Not Connected");
}
