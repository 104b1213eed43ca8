/*
 * Accepts loopback connections on a thread of its own and plays one script on each, recording what
 * happens. Serve waits for a client or the stop signal and hands each client to ServeSession,
 * which reserves a transcript and runs a ScriptedSession. That session reports through a Recorder
 * into fields shared with the test's thread. mutex_ guards those fields, and changed_ wakes
 * WaitForSessions whenever a session has ended.
 */
#include "tests/support/ScriptedServer.h"

#ifndef _WIN32
#include <pthread.h>

#include <csignal>
#endif

#include <stdexcept>

#include "tests/support/ScriptedSession.h"

// Ties a session's reports to its connection number and takes the server's lock for each one. It
// keeps the index rather than a reference to the transcript, because a new connection can make
// transcripts_ reallocate.
class ScriptedServer::Recorder : public SessionRecorder {
 public:
  Recorder(ScriptedServer& server, std::size_t session) : server_(server), session_(session) {}

  void Line(std::string line) override {
    std::lock_guard lock(server_.mutex_);
    server_.transcripts_[session_].push_back(std::move(line));
  }
  void Message(std::string body) override {
    std::lock_guard lock(server_.mutex_);
    server_.messages_.push_back(std::move(body));
  }
  void Discarded(std::uint64_t bytes) override {
    std::lock_guard lock(server_.mutex_);
    ++server_.discardedMessages_;
    server_.discardedBytes_ += bytes;
  }
  void Problem(std::string text) override {
    std::lock_guard lock(server_.mutex_);
    server_.problems_.push_back("connection " + std::to_string(session_) + ": " + text);
  }
  void Doing(std::string step) override {
    std::lock_guard lock(server_.mutex_);
    // One text serves all connections: with concurrent sessions the latest step reported replaces
    // the others.
    server_.activity_ = "connection " + std::to_string(session_) + ": " + step;
  }

 private:
  ScriptedServer& server_;
  std::size_t session_;
};

ScriptedServer::ScriptedServer(ServerScript script, std::chrono::milliseconds timeout, bool concurrent)
    : script_(std::move(script)), timeout_(timeout), concurrent_(concurrent) {
  std::uint16_t port = 0;
  listener_ = ListenOnLoopback(64, port);
  if (listener_ < 0) throw std::runtime_error("ScriptedServer: cannot listen on 127.0.0.1");
  port_ = port;
  // Started last, since Serve uses the listener at once; when listening fails, the constructor
  // throws with no thread to join.
  thread_ = std::thread(&ScriptedServer::Serve, this);
}

ScriptedServer::~ScriptedServer() {
  // The order matters: the signal wakes Serve from its endless poll, join waits until it has
  // returned, and only then is the listener it polls closed.
  stop_.Trigger();
  thread_.join();
  CloseSocket(listener_);
}

void ScriptedServer::Serve() {
#ifndef _WIN32
  // A client gone before our write must not kill the test process: TLS writes go
  // through write(2), which raises SIGPIPE; blocked here, it stays with this thread.
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  // Threads inherit the signal mask of their creator, so the concurrent session threads started
  // below have SIGPIPE blocked too.
  pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
#endif

  // The sessions served at once; the stop pipe ends them too.
  std::vector<std::jthread> sessions;
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {stop_.Handle(), POLLIN, 0}};
    if (PollSockets(fds, 2, -1) < 0 && !PollInterrupted()) return;
    // Looked at before accepting, so a stop wins over a client already waiting. Returning destroys
    // the jthreads in sessions, which joins them; no session outlives Serve.
    if (fds[1].revents) return;
    const int client = AcceptClient(listener_);
    if (client < 0) continue;
    if (concurrent_) {
      sessions.emplace_back([this, client] { ServeSession(client); });
    } else {
      ServeSession(client);
    }
  }
}

void ScriptedServer::ServeSession(int client) {
  std::size_t session;
  {
    std::lock_guard lock(mutex_);
    // Number and transcript slot are taken under one lock, so two concurrent sessions cannot get
    // the same index.
    session = transcripts_.size();
    transcripts_.emplace_back();
  }
  {
    // The inner block destroys the connection before the session is counted as finished below.
    ServerConnection connection(client, stop_.Handle(), timeout_);
    Recorder recorder(*this, session);
    try {
      ScriptedSession(connection, recorder).Run(script_);
    } catch (const std::exception& error) {
      // An exception leaving a thread's function would terminate the test program; here it becomes
      // a recorded problem.
      recorder.Problem(error.what());  // e.g. no test certificates
    }
  }
  std::lock_guard lock(mutex_);
  ++finished_;
  activity_ = "waiting for a connection";
  changed_.notify_all();
}

bool ScriptedServer::WaitForSessions(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The count covers all sessions since construction, so those that ended before the call count
  // too.
  return changed_.wait_for(lock, timeout, [&] { return finished_ >= count; });
}

std::size_t ScriptedServer::SessionCount() const {
  std::lock_guard lock(mutex_);
  return transcripts_.size();
}

std::vector<std::string> ScriptedServer::Transcript(std::size_t session) const {
  std::lock_guard lock(mutex_);
  return session < transcripts_.size() ? transcripts_[session] : std::vector<std::string>{};
}

std::vector<std::string> ScriptedServer::Messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

std::size_t ScriptedServer::DiscardedMessages() const {
  std::lock_guard lock(mutex_);
  return discardedMessages_;
}

std::uint64_t ScriptedServer::DiscardedBytes() const {
  std::lock_guard lock(mutex_);
  return discardedBytes_;
}

std::vector<std::string> ScriptedServer::Problems() const {
  std::lock_guard lock(mutex_);
  return problems_;
}

std::string ScriptedServer::State() const {
  std::lock_guard lock(mutex_);
  std::string text = std::to_string(transcripts_.size()) + " connection(s) accepted, " + std::to_string(finished_) +
                     " ended; now " + activity_ + "; last received:";
  if (!transcripts_.empty()) {
    const std::vector<std::string>& lines = transcripts_.back();
    // At most the last five lines: with 7 lines it starts at index 2, with 3 at 0. The comparison
    // keeps the unsigned subtraction from wrapping.
    for (std::size_t i = lines.size() > 5 ? lines.size() - 5 : 0; i < lines.size(); ++i)
      text += "\n  " + lines[i].substr(0, 120);
  }
  return text;
}
