// The socket layer as every system's version must carry it out: addresses, connect with and
// without waiting, transfers and their failures as errno values, and the loopback listener
// with its wake-up. Only the portable interfaces are used, both ends of each connection.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/LoopbackListener.h"
#include "platform/SocketAddress.h"
#include "platform/StreamSocket.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kLongAgo = std::chrono::seconds(-1);
constexpr auto kGenerous = std::chrono::seconds(60);  // bounds a hang, never reached when it works

// A connected pair: the client end and the end the listener accepted.
struct TPair {
  TLoopbackListener listener;
  TStreamSocket client;
  TStreamSocket server;

  TPair() {
    EXPECT_EQ(listener.Open(4), 0);
    EXPECT_EQ(client.Open(TSocketFamily::IPv4), 0);
    EXPECT_EQ(client.Connect(TSocketAddress::Loopback(listener.Port())), 0);
    EXPECT_TRUE(listener.Wait({}, Clock::now() + kGenerous).incoming);
    EXPECT_EQ(listener.Accept(server), 0);
  }
};

// What arrives until the peer closes, and how the last receive ended.
std::string ReceiveAll(TStreamSocket& socket, TSocketTransfer& last) {
  std::string bytes;
  char buffer[256];
  while ((last = socket.Receive(buffer, sizeof buffer)).bytes > 0) bytes.append(buffer, last.bytes);
  return bytes;
}

}  // namespace

TEST(SocketAddress, LiteralsOfTheirFamilyOnly) {
  struct Case {
    TSocketFamily family;
    std::string ip;
    bool literal;
  };
  for (const Case& c : {Case{TSocketFamily::IPv4, "192.0.2.7", true}, Case{TSocketFamily::IPv6, "2001:db8::7", true},
                        Case{TSocketFamily::IPv4, "2001:db8::7", false}, Case{TSocketFamily::IPv6, "192.0.2.7", false},
                        Case{TSocketFamily::IPv4, "mail.example", false}, Case{TSocketFamily::IPv4, "", false},
                        Case{TSocketFamily::IPv4, "192.0.2.256", false}}) {
    const auto address = TSocketAddress::FromLiteral(c.family, c.ip, 587);
    ASSERT_EQ(address.has_value(), c.literal) << c.ip;
    if (!address) continue;
    EXPECT_EQ(address->Family(), c.family);
    EXPECT_EQ(address->IP(), c.ip);
    EXPECT_EQ(address->Port(), 587);
  }
  EXPECT_EQ(TSocketAddress::Loopback(25).IP(), "127.0.0.1");
  EXPECT_EQ(TSocketAddress::Any(TSocketFamily::IPv4, 0).IP(), "0.0.0.0");
  EXPECT_EQ(TSocketAddress::Any(TSocketFamily::IPv6, 465).IP(), "::");
  EXPECT_EQ(TSocketAddress::Any(TSocketFamily::IPv6, 465).Port(), 465);
  EXPECT_EQ(TSocketAddress::Local(std::string(200, 'x'), false), std::nullopt) << "longer than a socket path";
}

TEST(SocketAddress, LookUpOfALiteralKeepsItsFamilyAndPort) {
  const TNameLookup any = LookUpHost("127.0.0.1", 6001, std::nullopt);
  ASSERT_EQ(any.outcome, TLookupOutcome::Found);
  EXPECT_EQ(any.addresses.front().IP(), "127.0.0.1");
  EXPECT_EQ(any.addresses.front().Port(), 6001);
  EXPECT_EQ(LookUpHost("127.0.0.1", 25, TSocketFamily::IPv6).outcome, TLookupOutcome::NoSuchName);
  EXPECT_EQ(LookUpHost("no-such-host.invalid", 25, TSocketFamily::IPv4).outcome, TLookupOutcome::NoSuchName);
}

TEST(StreamSocket, ConnectsDirectlyOrByWaitingAndNamesBothEnds) {
  TLoopbackListener listener;
  ASSERT_EQ(listener.Open(4), 0);
  EXPECT_NE(listener.Port(), 0);
  TStreamSocket direct;
  ASSERT_EQ(direct.Open(TSocketFamily::IPv4), 0);
  ASSERT_EQ(direct.Connect(TSocketAddress::Loopback(listener.Port())), 0);
  EXPECT_EQ(direct.PeerAddress()->Port(), listener.Port());
  EXPECT_EQ(direct.LocalAddress()->IP(), "127.0.0.1");

  TStreamSocket waiting;
  ASSERT_EQ(waiting.Open(TSocketFamily::IPv4), 0);
  int result = waiting.StartConnect(TSocketAddress::Loopback(listener.Port()));
  while (result == EINPROGRESS) result = waiting.AwaitConnect(100);
  ASSERT_EQ(result, 0);
  // Connected, the socket blocks again: a receive waits for the bytes instead of failing at once.
  TStreamSocket accepted[2];
  for (TStreamSocket& socket : accepted) ASSERT_EQ(listener.Accept(socket), 0);
  auto sent = std::async(std::launch::async, [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    accepted[1].Send("late", 4);
  });
  char buffer[8];
  const TSocketTransfer got = waiting.Receive(buffer, sizeof buffer);
  EXPECT_EQ(got.error, 0);
  EXPECT_EQ(std::string(buffer, got.bytes), "late");
}

TEST(StreamSocket, FailuresAreErrnoValues) {
  TLoopbackListener gone;
  ASSERT_EQ(gone.Open(1), 0);
  const uint16_t unused = gone.Port();
  gone.Close();
  EXPECT_EQ(gone.Port(), 0);
  for (bool wait : {false, true}) {
    TStreamSocket socket;
    ASSERT_EQ(socket.Open(TSocketFamily::IPv4), 0);
    int result =
        wait ? socket.StartConnect(TSocketAddress::Loopback(unused)) : socket.Connect(TSocketAddress::Loopback(unused));
    while (result == EINPROGRESS) result = socket.AwaitConnect(100);
    EXPECT_EQ(result, ECONNREFUSED) << wait;
  }

  // A listener's port: Wine, unlike Windows and Linux, lets a bind take a connected socket's.
  TLoopbackListener taken;
  ASSERT_EQ(taken.Open(1), 0);
  TStreamSocket second;
  ASSERT_EQ(second.Open(TSocketFamily::IPv4), 0);
  EXPECT_EQ(second.Bind(TSocketAddress::Loopback(taken.Port())), EADDRINUSE);
}

TEST(StreamSocket, ALocalSocketToAMissingPathFails) {
  TStreamSocket local;
  ASSERT_EQ(local.Open(TSocketFamily::Local), 0);
  EXPECT_NE(local.Connect(*TSocketAddress::Local("/nonexistent/velquint-socket", false)), 0);
}

TEST(StreamSocket, TransfersSeeTheCloseTheTimeOutAndAShutdown) {
  TPair pair;
  ASSERT_EQ(pair.client.Send("hello", 5).bytes, 5u);
  EXPECT_TRUE(pair.server.WaitReadable(-1).ready);
  pair.client.Close();
  TSocketTransfer closed;
  EXPECT_EQ(ReceiveAll(pair.server, closed), "hello");
  EXPECT_EQ(closed.error, 0) << "an orderly close is no error";
  // Writing on into a closed connection fails without a signal ending the test program.
  TSocketTransfer sent;
  for (int i = 0; i < 100 && sent.error == 0; ++i) sent = pair.server.Send("x", 1);
  EXPECT_TRUE(sent.error == EPIPE || sent.error == ECONNRESET) << sent.error;

  TPair silent;
  EXPECT_FALSE(silent.client.WaitReadable(50).ready);
  ASSERT_EQ(silent.client.SetTimeouts(100), 0);
  EXPECT_EQ(silent.client.ReceiveTimeoutMs(), 100);
  char buffer[4];
  EXPECT_EQ(silent.client.Receive(buffer, sizeof buffer).error, EAGAIN);

  // A receive blocked without limit returns once another thread shuts the socket down.
  ASSERT_EQ(silent.client.SetTimeouts(0), 0);
  auto blocked = std::async(std::launch::async, [&] { return silent.client.Receive(buffer, sizeof buffer); });
  while (blocked.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) silent.client.Shutdown();
  EXPECT_EQ(blocked.get().bytes, 0u);

  TStreamSocket moved = std::move(silent.server);
  EXPECT_FALSE(silent.server.IsOpen());
  EXPECT_TRUE(moved.IsOpen());
}

TEST(LoopbackListener, WaitNamesWhatHappenedAndEndsOnTheWakeUp) {
  TPair pair;
  TStreamSocket quiet;
  ASSERT_EQ(quiet.Open(TSocketFamily::IPv4), 0);
  ASSERT_EQ(quiet.Connect(TSocketAddress::Loopback(pair.listener.Port())), 0);
  ASSERT_EQ(pair.client.Send("GET", 3).bytes, 3u);
  TListenerEvents events;
  while (!events.incoming || !events.readable[0]) events = pair.listener.Wait({&pair.server}, Clock::now() + kGenerous);
  EXPECT_FALSE(events.woken);
  EXPECT_EQ(pair.listener.Wait({&pair.client}, Clock::now() + kLongAgo).readable, std::vector<bool>{false})
      << "the time passed, nothing to read on the client's end";

  TStreamSocket accepted;
  ASSERT_EQ(pair.listener.Accept(accepted), 0);

  // Woken from another thread while waiting, and from then on at once.
  auto woken = std::async(std::launch::async, [&] { return pair.listener.Wait({}, Clock::now() + kGenerous).woken; });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  pair.listener.Wake();
  EXPECT_TRUE(woken.get());
  EXPECT_TRUE(pair.listener.Wait({}, Clock::now() + kGenerous).woken);

  TLoopbackListener early;
  early.Wake();
  ASSERT_EQ(early.Open(1), 0);
  EXPECT_TRUE(early.Wait({}, Clock::now() + kGenerous).woken) << "a wake-up before the listener opened counts";
}
