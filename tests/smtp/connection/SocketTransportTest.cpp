// The socket transport: error numbers and texts, connect, bind, resolution, time-outs
// and a peer that goes away.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "smtp/connection/VqIOHandlerStack.h"
#include "smtp/connection/VqResolveHost.h"
#include "smtp/connection/VqSocketError.h"
#include "tests/smtp/connection/LocalListener.h"

namespace {

using Clock = std::chrono::steady_clock;

// Opens real TCP connections on the loopback address through TVqIOHandlerStack, with a
// LocalListener as the server. The constructor only sets host and port, so a test can still change
// time limits, binding or callbacks before it calls Open. Failures are told apart by exception
// type, by Windows Sockets number and by text, and the tests also check whether the handler still
// holds a socket afterwards. Where the server has to act while the handler waits, it runs in a
// thread.
struct Handler : TVqIOHandlerStack {
  Handler(const std::string& host, uint16_t port) {
    Host = host;
    Port = port;
  }
  ~Handler() override { Close(); }
};

// A port on 127.0.0.1 that nobody listens on.
uint16_t UnusedPort() {
  // The system picks the port, and it is given up again when the listener closes on return.
  LocalListener listener;
  return listener.Port();
}

// Opens the handler and hands back a copy of the socket error. Other exception types pass through
// to the test. If Open succeeds, the test is marked as failed and gets an error with number 0,
// which matches none of the expected numbers.
EVqSocketError CaughtSocketError(TVqIOHandler& handler) {
  try {
    handler.Open();
  } catch (const EVqSocketError& error) {
    return error;
  }
  ADD_FAILURE() << "no socket error";
  return EVqSocketError(0, "");
}

TEST(SocketError, OSErrorsBecomeWindowsSocketsNumbersWithTheirTexts) {
  struct Case {
    int errnum;
    int number;
    std::string message;
  };
  // ETIMEDOUT and EAGAIN share 10060, since an expired receive time limit shows up as EAGAIN on
  // POSIX systems. ENOTEMPTY has a number of its own, 10066, but its text has no full stop, unlike
  // the other translated ones.
  const std::vector<Case> cases = {
      {ECONNREFUSED, 10061, "Socket Error # 10061\r\nConnection refused."},
      {ETIMEDOUT, 10060, "Socket Error # 10060\r\nConnection timed out."},
      {EAGAIN, 10060, "Socket Error # 10060\r\nConnection timed out."},  // SO_RCVTIMEO expired
      {ECONNRESET, 10054, "Socket Error # 10054\r\nConnection reset by peer."},
      {ECONNABORTED, 10053, "Socket Error # 10053\r\nSoftware caused connection abort."},
      {EPIPE, 10058, "Socket Error # 10058\r\nCannot send or receive after socket is closed."},
      {EHOSTUNREACH, 10065, "Socket Error # 10065\r\nNo route to host."},
      {ENETUNREACH, 10051, "Socket Error # 10051\r\nNetwork is unreachable."},
      {ENOTEMPTY, 10066, "Socket Error # 10066\r\nDirectory not empty"},
      {ENOENT, ENOENT, "Socket Error # 2\r\nNo such file or directory"},  // no row: errno and its text
  };
  for (const Case& c : cases) {
    try {
      VqRaiseOSError(c.errnum);
    } catch (const EVqSocketError& error) {
      EXPECT_EQ(error.LastError(), c.number) << c.errnum;
      EXPECT_EQ(error.Message(), c.message);
    }
  }
  // This error has its own exception type, so a caller can catch it without comparing numbers.
  EXPECT_THROW(VqRaiseOSError(ENOTSOCK), EVqNotASocket);
  EXPECT_EQ(VqSocketErrorText(12345), "");
}

TEST(SocketTransport, RefusedConnectionDirectAndWithTimeLimit) {
  // Each setting has to give the same 10061: with a time limit too, a refusal is reported as such
  // and not as a time-out.
  for (int connectTimeout : {0, 2000, -1}) {
    Handler handler("127.0.0.1", UnusedPort());
    handler.ConnectTimeout = connectTimeout;
    EVqSocketError error = CaughtSocketError(handler);
    EXPECT_EQ(error.LastError(), 10061) << connectTimeout;
    EXPECT_EQ(error.Message(), "Socket Error # 10061\r\nConnection refused.");
    EXPECT_FALSE(handler.SocketAllocated());
  }
}

TEST(SocketTransport, UnansweredConnectTimesOut) {
  // A backlog of 0 takes one connection; the listener's kernel drops the next one's SYNs.
  LocalListener listener(0);
  Handler first("127.0.0.1", listener.Port());
  // This connection takes the only place in the queue and must stay open, unaccepted, until the
  // second attempt is over.
  first.Open();
  Handler second("127.0.0.1", listener.Port());
  second.ConnectTimeout = 400;
  const auto start = Clock::now();
  try {
    second.Open();
    FAIL() << "connected";
  } catch (const EVqConnectTimeout& error) {
    EXPECT_EQ(error.Message(), "Connect timed out.");
  }
  // Only the lower bound is checked, as a busy machine may take longer.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(400));
  EXPECT_FALSE(second.SocketAllocated());
}

TEST(SocketTransport, UnknownHostIsHostNotFound) {
  // The top-level domain "invalid" is reserved, so the name does not exist in public DNS.
  Handler handler("no-such-host.invalid", 25);
  EVqSocketError error = CaughtSocketError(handler);
  EXPECT_EQ(error.LastError(), 11001);
  EXPECT_EQ(error.Message(), "Socket Error # 11001\r\nHost not found.");
}

TEST(SocketTransport, LocalhostInAnyCaseIsLoopbackAndStatusNamesBoth) {
  EXPECT_EQ(VqResolveHost("LoCaLhOsT", Vq_IPv4), "127.0.0.1");
  EXPECT_EQ(VqResolveHost("LOCALHOST", Vq_IPv6), "::1");

  LocalListener listener;
  Handler handler("LocalHost", listener.Port());
  std::vector<std::string> statuses;
  handler.OnStatus = [&](TVqComponent*, TVqStatus, const std::string& text) { statuses.push_back(text); };
  handler.Open();
  // The first text shows the name as the caller wrote it, the second the address it led to.
  EXPECT_EQ(statuses, (std::vector<std::string>{"Resolving hostname LocalHost.", "Connecting to 127.0.0.1."}));
  EXPECT_EQ(handler.Socket().PeerPort(), listener.Port());

  // A literal address is not resolved.
  statuses.clear();
  Handler literal("127.0.0.1", listener.Port());
  // The callback holds a reference to statuses, so the copy fills the same vector, which was
  // cleared for this reason.
  literal.OnStatus = handler.OnStatus;
  literal.Open();
  EXPECT_EQ(statuses, (std::vector<std::string>{"Connecting to 127.0.0.1."}));
}

TEST(SocketTransport, BindsToTheGivenAddressAndPortOrFails) {
  LocalListener listener;
  const uint16_t taken = listener.Port();
  const uint16_t kFree = 1;  // stands for a fresh unused port (a used one lingers in TIME_WAIT)
  struct Case {
    uint16_t port, portMin, portMax;
    bool bound;
  };
  // A single port and a range are each tried with a free and a taken port. Equal ends make a range
  // of one port, so with the taken one there is no other to move on to.
  for (const Case& c :
       {Case{kFree, 0, 0, true}, Case{0, kFree, kFree, true}, Case{taken, 0, 0, false}, Case{0, taken, taken, false}}) {
    const uint16_t free = UnusedPort();
    // The cases are listed before a free port is known, so the marker 1 is replaced here by this
    // round's port; 0 and the taken port pass unchanged.
    auto port = [&](uint16_t value) { return value == kFree ? free : value; };
    Handler handler("127.0.0.1", listener.Port());
    handler.Binding.BoundIP = "127.0.0.1";
    handler.Binding.BoundPort = port(c.port);
    handler.Binding.BoundPortMin = port(c.portMin);
    handler.Binding.BoundPortMax = port(c.portMax);
    if (!c.bound) {
      try {
        handler.Open();
        ADD_FAILURE() << "bound to a port in use";
      } catch (const EVqCouldNotBindSocket& error) {
        EXPECT_EQ(error.Message(), "Could not bind socket. Address and port are already in use.");
      }
      // No connection was made, and Accept below would wait up to 30 seconds for one.
      continue;
    }
    handler.Open();
    uint16_t seenPort = 0;
    int accepted = listener.Accept(&seenPort);
    // The port is compared as the server sees it and as the handler reports it, so a binding that
    // was merely stored would not pass.
    EXPECT_EQ(seenPort, free);
    EXPECT_EQ(handler.Socket().Port(), free);
    handler.Close();
    CloseSocket(accepted);
  }
}

TEST(SocketTransport, ReadsLinesAndSeesAnOrderlyClose) {
  LocalListener listener;
  // The order is fixed: the greeting, then one command, then the close. The handler's second read
  // therefore finds no data, only the end of the connection.
  std::thread server([&] {
    int peer = listener.Accept();
    SendAll(peer, "220 ready\r\n");
    EXPECT_EQ(ReadLine(peer), "EHLO x\r\n");
    CloseSocket(peer);
  });
  Handler handler("127.0.0.1", listener.Port());
  handler.Open();
  EXPECT_EQ(handler.ReceiveLine(), "220 ready");
  handler.WriteLine("EHLO x");
  EXPECT_THROW(
      try { handler.ReceiveLine(); } catch (const EVqConnClosedGracefully& error) {
        EXPECT_EQ(error.Message(), "Connection Closed Gracefully.");
        throw;
      },
      EVqConnClosedGracefully);
  // The thread uses the listener by reference and must end before it is destroyed.
  server.join();
}

TEST(SocketTransport, SilentPeerIsReadTimeout) {
  LocalListener listener;
  Handler handler("127.0.0.1", listener.Port());
  handler.ReadTimeout = 200;
  handler.Open();
  // The accepted socket is held open but silent, so the read can end only through its time limit.
  int peer = listener.Accept();
  const auto start = Clock::now();
  EXPECT_THROW(handler.ReceiveNonEmptyLine(), EVqReadTimeout);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(200));
  EXPECT_TRUE(handler.SocketAllocated());  // a time-out leaves the connection usable
  CloseSocket(peer);
}

TEST(SocketTransport, WritingToAResetPeerRaisesInsteadOfKillingTheProcess) {
  LocalListener listener;
  Handler handler("127.0.0.1", listener.Port());
  handler.Open();
  int peer = listener.Accept();
  // This has the close below send a reset where a plain close would end the connection in order.
  ResetOnClose(peer);
  CloseSocket(peer);
  // Gives the reset time to arrive before the first write.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::string block(65536, 'x');
  // On POSIX, writing to a broken connection raises SIGPIPE, which by default ends the process.
  // Getting an exception shows that the signal did not do so.
  try {
    // One write may still be accepted into the send buffer before the failure is known, hence up
    // to 100 blocks of 64 KB.
    for (int i = 0; i < 100; ++i) handler.Write(block);
    FAIL() << "writes to a reset peer succeeded";
  } catch (const EVqSocketError& error) {
    // The number depends on what the write meets: ECONNRESET becomes 10054, EPIPE 10058. A
    // graceful close is accepted as well.
    EXPECT_TRUE(error.LastError() == 10054 || error.LastError() == 10058) << error.Message();
  } catch (const EVqConnClosedGracefully&) {
  }
  // Whichever exception came, the handler must have closed itself.
  EXPECT_FALSE(handler.Opened());
}

}  // namespace
