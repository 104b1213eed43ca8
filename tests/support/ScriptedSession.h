#pragma once
// Runs a ServerScript on one connection and reports what the client sent.
#include <cstdint>
#include <map>
#include <string>

#include "tests/support/ServerConnection.h"
#include "tests/support/ServerScript.h"

class SessionRecorder {
 public:
  virtual ~SessionRecorder() = default;
  virtual void Line(std::string line) = 0;     // a line received, or an event marker
  virtual void Message(std::string body) = 0;  // a kept DATA body, as on the wire
  virtual void Discarded(std::uint64_t bytes) = 0;
  virtual void Problem(std::string text) = 0;  // the client did not follow the script
  virtual void Doing(std::string step) = 0;    // the step the session is in now
};

class ScriptedSession {
 public:
  ScriptedSession(ServerConnection& connection, SessionRecorder& recorder);

  // Runs the steps; false once the connection is over.
  bool Run(const ServerScript& script);

 private:
  bool RunStep(const ServerScript& script, const ServerScript::Step& step);
  bool Respond(const ServerScript& script);
  bool Answer(const ServerScript& script, const std::string& verb, const std::string& command);
  bool Authenticate(const std::string& command);
  bool ReceiveData(bool keep);
  bool ReadSome(std::size_t bytes);
  bool Drip(const std::string& unit, std::chrono::milliseconds pause);
  bool AnswerEveryLine(const std::string& reply);
  bool StartTls(const TestCertificate& certificate);
  bool ReadLine(std::string& line);
  bool Send(std::string_view bytes);
  // Records how the connection ended; always false.
  bool Ended(ServerConnection::Result result);

  ServerConnection& connection_;
  SessionRecorder& recorder_;
  std::map<std::string, int> uses_;  // commands seen, by verb
};
