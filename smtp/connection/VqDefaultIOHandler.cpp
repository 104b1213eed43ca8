/*
 * Gives each caller a new TVqIOHandlerStack of its own to own.
 */
#include "smtp/connection/VqIOHandlerStack.h"
#include "smtp/connection/VqTCPClient.h"

std::unique_ptr<TVqIOHandler> VqCreateDefaultIOHandler() { return std::make_unique<TVqIOHandlerStack>(); }
