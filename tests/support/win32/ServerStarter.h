#pragma once
// The connection to the Linux-side server starter (tests/win32/server_starter.py, its port in
// VQ_SERVER_STARTER), shared by the test servers and the programs it runs for the tests.
#include <string>
#include <vector>

#include "platform/StreamSocket.h"

// Connects to the starter and sends the request: the fields, then the count of the command's
// parts and the parts, each ended by a zero byte. Throws naming who asked.
TStreamSocket SendToServerStarter(const std::string& who, const std::vector<std::string>& fields,
                                  const std::vector<std::string>& command);

// Sends all the bytes; throws when the starter closed the connection.
void StarterSendAll(TStreamSocket& starter, const std::string& bytes);

// The starter's next answer line, or an empty string when it closed or timeoutMs passed.
std::string StarterAnswerLine(TStreamSocket& starter, int timeoutMs);

// Exactly size bytes; throws when the starter closed before or timeoutMs passed between bytes.
std::string StarterBytes(TStreamSocket& starter, size_t size, int timeoutMs);
