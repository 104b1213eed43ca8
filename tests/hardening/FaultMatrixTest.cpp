// Server faults at every phase of a send, through the real binary in batch mode: the run
// ends by its own time-outs with exit code 1 and the error in the log, and a mail counts
// as sent only once the server's final 250 was read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <future>
#include <mutex>
#include <random>

#include "tests/hardening/BatchRun.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestPki.h"

namespace {

constexpr int kReadTimeoutMs = 1500;

enum class Phase { Greeting, Ehlo, StartTls, Handshake, Auth, Mail, Rcpt, Data, Body, FinalReply, Quit };

struct PhaseInfo {
  Phase phase;
  const char* name;
};
// clang-format off
constexpr PhaseInfo kPhases[] = {
    {Phase::Greeting, "greeting"}, {Phase::Ehlo, "EHLO"},         {Phase::StartTls, "STARTTLS"},
    {Phase::Handshake, "handshake"}, {Phase::Auth, "AUTH"},       {Phase::Mail, "MAIL"},
    {Phase::Rcpt, "RCPT"},         {Phase::Data, "DATA"},         {Phase::Body, "message body"},
    {Phase::FinalReply, "final reply"}, {Phase::Quit, "QUIT"},
};
// clang-format on

struct FaultInfo {
  ServerFault fault;
  const char* name;
};
// clang-format off
constexpr FaultInfo kFaults[] = {
    {ServerFault::Close, "close"},     {ServerFault::Stall, "stall"}, {ServerFault::Garbage, "garbage"},
    {ServerFault::HugeLine, "1 MB line"}, {ServerFault::Reset, "reset"}, {ServerFault::Hangup, "hangup"},
};
// clang-format on

ServerScript Fault(ServerFault fault) { return ServerScript().Inject(fault); }

// A willing server whose dialogue breaks at the phase.
ServerScript ScriptFor(Phase phase, ServerFault fault) {
  switch (phase) {
    case Phase::Greeting: return Fault(fault);
    case Phase::Ehlo: return ServerScript::Happy().On("EHLO", Fault(fault)).On("HELO", Fault(fault));
    case Phase::StartTls: return ServerScript::Happy().On("STARTTLS", Fault(fault));
    case Phase::Handshake:
      return ServerScript::Happy().On("STARTTLS", ServerScript().Send("220 2.0.0 Ready to start TLS").Inject(fault));
    case Phase::Auth: return ServerScript::Happy().On("AUTH", Fault(fault));
    case Phase::Mail: return ServerScript::Happy().On("MAIL", Fault(fault));
    case Phase::Rcpt: return ServerScript::Happy().On("RCPT", Fault(fault));
    case Phase::Data: return ServerScript::Happy().On("DATA", Fault(fault));
    case Phase::Body:
      return ServerScript::Happy().On("DATA", ServerScript().Send("354 go ahead").ReadSome(256 * 1024).Inject(fault));
    case Phase::FinalReply:
      return ServerScript::Happy().On("DATA", ServerScript().Send("354 go ahead").ReceiveData().Inject(fault));
    case Phase::Quit: return ServerScript::Happy().On("QUIT", Fault(fault));
  }
  return {};
}

struct Outcome {
  std::string phase, fault;
  int exitCode = -1;
  bool timedOut = false;
  long elapsedMs = 0;
  std::string error;
  bool loggedSent = false;
  std::string stderrText;
  std::string serverState;  // only for a run that did not end
};

Outcome RunCase(const PhaseInfo& phase, const FaultInfo& fault, const std::string& bigAttachment) {
  ScriptedServer server(ScriptFor(phase.phase, fault.fault), std::chrono::seconds(20));
  TBatchRun run({.port = server.Port(), .readTimeoutMs = kReadTimeoutMs});
  // The body phase needs a mail still being written when the fault comes.
  std::vector<std::string> attachments;
  if (phase.phase == Phase::Body) attachments.push_back(bigAttachment);
  TRunResult result = run.Send(attachments);
  return {phase.name,
          fault.name,
          result.exitCode,
          result.timedOut,
          static_cast<long>(run.Elapsed().count()),
          run.LoggedError(),
          run.LoggedSent(),
          result.err,
          result.timedOut ? server.State() : ""};
}

TEST(FaultMatrix, EveryPhaseAndFaultEndsTheRunInTimeWithTheErrorLogged) {
  TestPki::Get().TrustInEnvironment();
  TScratchDir shared;
  std::string big(24 << 20, '\0');
  std::mt19937 random(1);
  for (char& c : big) c = static_cast<char>(random());
  const std::string bigAttachment = shared.Write("big.bin", big);
  big.clear();

  std::vector<std::pair<const PhaseInfo*, const FaultInfo*>> cases;
  for (const PhaseInfo& phase : kPhases)
    for (const FaultInfo& fault : kFaults) cases.emplace_back(&phase, &fault);

  // A few runs at a time: most of a case is waiting for a time-out.
  std::vector<Outcome> outcomes(cases.size());
  std::mutex mutex;
  size_t next = 0;
  auto worker = [&] {
    for (;;) {
      size_t index;
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (next == cases.size()) return;
        index = next++;
      }
      outcomes[index] = RunCase(*cases[index].first, *cases[index].second, bigAttachment);
    }
  };
  std::vector<std::future<void>> workers;
  for (int i = 0; i < 6; ++i) workers.push_back(std::async(std::launch::async, worker));
  for (auto& w : workers) w.get();

  // The QUIT comes after the final 250: the mail is sent, a failing QUIT is ignored.
  for (const Outcome& o : outcomes) {
    SCOPED_TRACE(o.phase + " / " + o.fault);
    std::printf("%-13s %-10s exit %2d %6ld ms  %s\n", o.phase.c_str(), o.fault.c_str(), o.exitCode, o.elapsedMs,
                o.loggedSent ? "sent" : o.error.c_str());
    // Every wait of the run is bounded, however slow the machine: a hang runs into the
    // server's stall of a minute and the harness's limit. The time taken is only shown.
    EXPECT_FALSE(o.timedOut) << "scripted server: " << o.serverState;
    EXPECT_EQ(o.stderrText, "");
    if (o.phase == "QUIT") {
      EXPECT_EQ(o.exitCode, 0);
      EXPECT_TRUE(o.loggedSent);
    } else {
      EXPECT_EQ(o.exitCode, 1);
      EXPECT_FALSE(o.loggedSent);
      EXPECT_NE(o.error, "");
    }
  }
}

// Servers that answer, but never finish: each keeps a single read inside the read time-out,
// so only the limits on a whole reply, handshake and AUTH exchange can end the run. The
// pause between units is far below the read time-out, so a slow machine does not turn a
// case into a plain read time-out.
TEST(FaultMatrix, ServersThatNeverFinishCannotHoldTheRun) {
  TestPki::Get().TrustInEnvironment();
  constexpr auto kPause = std::chrono::milliseconds(50);
  const std::string kTooSlow = "Der Server antwortet zu langsam: ";
  struct Case {
    const char* name;
    ServerScript script;
    std::string auth;
    std::string error;        // the start of the logged error
    std::string server = {};  // how it ends: the server's text, kept apart from ours
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"endless 334", ServerScript::Happy().On("AUTH", ServerScript().Send("334 ").AnswerEveryLine("334 ")),
       "satSASL", "Die Anmeldung wurde abgebrochen: der Server verlangte mehr als 10 Rückfragen-Runden",
       "Letzte Antwort des Servers: \"334 \""},
      {"greeting dripped byte by byte", ServerScript().SendRaw("220 ").Drip("x", kPause), "satDefault",
       kTooSlow + "seine Antwort war nach 6 Sekunden"},
      {"endless 250- lines", ServerScript::Happy().On("EHLO", ServerScript().Drip("250-x\r\n", kPause)), "satDefault",
       kTooSlow + "seine Antwort"},
      // The record starts only after the client's hello, so it can never arrive with the 220.
      {"handshake record dripped",
       ServerScript::Happy().On(
           "STARTTLS", ServerScript().Send("220 2.0.0 Ready to start TLS").ReadSome(64 * 1024).SendRaw("\x16\x03\x03\x40\x00").Drip("x", kPause)),
       "satDefault", kTooSlow + "der TLS-Aufbau"},
  };
  // clang-format on
  std::vector<std::future<std::pair<TRunResult, std::string>>> runs;
  std::vector<std::unique_ptr<ScriptedServer>> servers;
  std::vector<std::unique_ptr<TBatchRun>> batches;
  for (const Case& c : cases) {
    servers.push_back(std::make_unique<ScriptedServer>(c.script, std::chrono::seconds(20)));
    batches.push_back(std::make_unique<TBatchRun>(
        TBatchAccount{.port = servers.back()->Port(), .auth = c.auth, .readTimeoutMs = 2000}));
    TBatchRun* batch = batches.back().get();
    runs.push_back(std::async(std::launch::async, [batch] {
      TRunResult result = batch->Send();
      return std::make_pair(result, batch->LoggedError());
    }));
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    auto [result, error] = runs[i].get();
    EXPECT_FALSE(result.timedOut) << "scripted server: " << servers[i]->State();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(error.starts_with(cases[i].error)) << error;
    EXPECT_TRUE(error.ends_with(cases[i].server)) << error;
    EXPECT_FALSE(batches[i]->LoggedSent());
  }
}

}  // namespace
