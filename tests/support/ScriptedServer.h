#pragma once
// An SMTP server on 127.0.0.1 (ephemeral port) for exact dialogues and faults. It runs
// on its own thread, takes one connection at a time (or, when concurrent, each on a thread
// of its own as it comes) and plays the same ServerScript on each. Every wait has a time-out; the destructor stops the
// thread.
//
//   ScriptedServer server(ServerScript::Happy().On("DATA", ServerScript().Send("554 5.7.1 Refused")));
//   ... let the client talk to 127.0.0.1:server.Port() ...
//   ASSERT_TRUE(server.WaitForSessions(1));
//   EXPECT_THAT(server.Transcript(), ElementsAre(StartsWith("EHLO "), "STARTTLS",
//               ScriptedServer::kTlsStarted, ...));
//   EXPECT_THAT(server.Problems(), IsEmpty());
//
// The transcript of a connection holds each line received, without CRLF (a bare LF stays
// in the line; DATA bodies go to Messages()), and the event markers below.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ServerScript.h"
#include "tests/support/TestSockets.h"

class ScriptedServer {
 public:
  static constexpr const char* kTlsStarted = "[TLS STARTED]";  // handshake done; TLS from here on
  static constexpr const char* kTlsFailed = "[TLS FAILED]";    // handshake failed; connection closed
  static constexpr const char* kClientClosed = "[CLIENT CLOSED]";
  static constexpr const char* kTimedOut = "[TIMED OUT]";  // the client kept us waiting too long
  static constexpr const char* kFailed = "[FAILED]";       // socket or TLS error, or an overlong line

  // `timeout` bounds each single read, write and handshake of the server.
  explicit ScriptedServer(ServerScript script, std::chrono::milliseconds timeout = std::chrono::seconds(10),
                          bool concurrent = false);
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  int Port() const { return port_; }

  // Waits until `count` connections have ended; false on time-out.
  bool WaitForSessions(std::size_t count = 1, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  std::size_t SessionCount() const;  // connections accepted so far
  std::vector<std::string> Transcript(std::size_t session = 0) const;
  // Kept DATA bodies of all connections in order, as on the wire (dot-stuffed, CRLF line
  // ends, without the terminating line ".").
  std::vector<std::string> Messages() const;
  // Mails taken in discard mode and their body bytes.
  std::size_t DiscardedMessages() const;
  std::uint64_t DiscardedBytes() const;
  // Every departure of a client from the script ("expected ..., received ...") and
  // every fault of the test's own (a certificate that cannot be loaded).
  std::vector<std::string> Problems() const;
  // What the server thread is doing now and what it last received: for the report of a
  // run that did not end.
  std::string State() const;

 private:
  class Recorder;
  void Serve();
  void ServeSession(int client);

  ServerScript script_;
  std::chrono::milliseconds timeout_;
  int listener_ = -1;
  StopSignal stop_;
  int port_ = 0;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::vector<std::string>> transcripts_;
  std::size_t finished_ = 0;
  std::vector<std::string> messages_;
  std::vector<std::string> problems_;
  std::string activity_ = "waiting for a connection";
  std::size_t discardedMessages_ = 0;
  std::uint64_t discardedBytes_ = 0;

  bool concurrent_;
  std::thread thread_;
};
