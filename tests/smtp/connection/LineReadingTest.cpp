// Reading lines from the connection: terminators, limits, blank lines, time-outs, closes.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/smtp/connection/SocketPairHandler.h"

namespace {

// Feeds bytes to a TSocketPairHandler and checks which lines come out. ReceiveLine takes one line
// up to its terminator and leaves later bytes for the next call; ReceiveNonEmptyLine goes on past
// blank lines. The tests cover how a line can fail to arrive: too long, too many blanks, a silent
// peer or a closed one. Where timing matters the peer runs in its own thread, which is joined
// before the handler goes away.
struct LineCase {
  const char* wire;
  const char* line;
};

TEST(LineReading, TerminatorsAreRemovedAndOneCrOnly) {
  // Only the CR next to the LF goes with it, so "\r\r\n" leaves one CR in the line. The two bytes
  // C3 A9 are one letter in UTF-8 but are replaced one by one, which gives two question marks.
  const LineCase cases[] = {
      {"250 OK\r\n", "250 OK"},     {"250 OK\n", "250 OK"}, {"250 OK\r\r\n", "250 OK\r"}, {"\r\n", ""},
      {"caf\xC3\xA9\r\n", "caf??"},  // bytes above 127 arrive as '?'
  };
  for (const LineCase& c : cases) {
    TSocketPairHandler handler;
    handler.PeerSend(c.wire);
    EXPECT_EQ(handler.ReceiveLine(), c.line) << c.wire;
    EXPECT_FALSE(handler.LineTimedOut());
  }
}

TEST(LineReading, LineSplitAcrossReadsIsJoined) {
  TSocketPairHandler handler;
  std::thread peer([&] {
    handler.PeerSend("250 first half");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The pause after this CR parts it from its LF, so whether the CR belongs to the terminator
    // can be decided only when the LF has come.
    handler.PeerSend(" second half\r");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    handler.PeerSend("\n250 next\r\n");
  });
  EXPECT_EQ(handler.ReceiveLine(), "250 first half second half");
  EXPECT_EQ(handler.ReceiveLine(), "250 next");
  peer.join();
}

TEST(LineReading, MaxLineLengthCountsTheCr) {
  TSocketPairHandler handler;
  // With its CR this line has 16384 characters before the LF, which is just accepted. The next one
  // has 16385 and is refused.
  handler.PeerSend(std::string(16383, 'a') + "\r\n");
  EXPECT_EQ(handler.ReceiveLine().size(), 16383u);

  handler.PeerSend(std::string(16384, 'b') + "\r\n");
  EXPECT_THROW(
      try { handler.ReceiveLine(); } catch (const EVqReadLnMaxLineLengthExceeded& e) {
        // The text is checked here and the exception thrown again, so that EXPECT_THROW still sees
        // its type.
        EXPECT_STREQ(e.what(), "Max line length exceeded.");
        throw;
      },
      EVqReadLnMaxLineLengthExceeded);
}

TEST(LineReading, EndlessLineWithoutTerminatorIsRefusedNotBufferedForever) {
  TSocketPairHandler handler;
  handler.PeerSend(std::string(20000, 'x'));
  EXPECT_THROW(handler.ReceiveLine(), EVqReadLnMaxLineLengthExceeded);
}

TEST(LineReading, SplitActionReturnsTheLimitAsOneLine) {
  TSocketPairHandler handler;
  handler.MaxLineAction = maSplit;
  // "abcdefg" and its CR are eight characters: the first four come back as a line of their own,
  // and "efg" with the CR fits the limit of four again.
  handler.MaxLineLength = 4;
  handler.PeerSend("abcdefg\r\n");
  EXPECT_EQ(handler.ReceiveLine(), "abcd");
  EXPECT_EQ(handler.ReceiveLine(), "efg");
}

TEST(LineReading, NonEmptyLineSkipsBlankLinesAndTrims) {
  TSocketPairHandler handler;
  // A line of only a space and a tab counts as blank, and the line found loses the spaces on both
  // sides.
  handler.PeerSend("\r\n \t\r\n\r\n  250-first \r\n\r\n250 last\r\n");
  EXPECT_EQ(handler.ReceiveNonEmptyLine(), "250-first");
  EXPECT_EQ(handler.ReceiveNonEmptyLine(), "250 last");
}

TEST(LineReading, EndlessBlankLinesGiveUp) {
  TSocketPairHandler handler;
  std::string blanks;
  // The blanks alone use up the attempts, so the good line behind them does not save the call.
  for (int i = 0; i < TVqIOHandler::kMaxLineAttempts; ++i) blanks += "\r\n";
  handler.PeerSend(blanks + "250 too late\r\n");
  try {
    handler.ReceiveNonEmptyLine();
    FAIL() << "no exception";
  } catch (const EVqReadLnWaitMaxAttemptsExceeded& e) {
    EXPECT_STREQ(e.what(), "Max line read attempts exceeded.");
  }
}

TEST(LineReading, SilentPeerTimesOutAndKeepsPartialBytes) {
  TSocketPairHandler handler;
  handler.ReadTimeout = 150;
  handler.PeerSend("250 part");
  auto start = std::chrono::steady_clock::now();
  try {
    handler.ReceiveNonEmptyLine();
    FAIL() << "no exception";
  } catch (const EVqReadTimeout& e) {
    EXPECT_STREQ(e.what(), "Read timed out.");
  }
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
  // "250 part" stayed buffered through the time-out, so these bytes complete that same line.
  handler.PeerSend(" rest\r\n");
  EXPECT_EQ(handler.ReceiveLine(), "250 part rest");
}

TEST(LineReading, ReadTimeoutZeroWaitsWithoutLimit) {
  // Zero and a negative value both mean no limit; the reply comes only after 200 ms.
  for (int readTimeout : {0, -1}) {
    TSocketPairHandler handler;
    handler.ReadTimeout = readTimeout;
    std::thread peer([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      handler.PeerSend("220 late\r\n");
    });
    EXPECT_EQ(handler.ReceiveNonEmptyLine(), "220 late") << readTimeout;
    peer.join();
  }
}

TEST(LineReading, CallerTimeoutEndsWithEmptyLine) {
  // A time-out passed by the caller does not raise, unlike ReadTimeout above. LineTimedOut is what
  // tells this empty result from a blank line.
  TSocketPairHandler handler;
  EXPECT_EQ(handler.ReceiveLine("\n", 50), "");
  EXPECT_TRUE(handler.LineTimedOut());
}

TEST(LineReading, PeerClosingRaisesClosedGracefully) {
  // Closed with nothing sent, and closed in the middle of a line: both are a closed connection.
  for (const char* sent : {"", "250 half a li"}) {
    TSocketPairHandler handler;
    handler.PeerSend(sent);
    handler.ClosePeer();
    int disconnected = 0;
    // Adds one only when both status and text fit, so the final count of 1 means the close was
    // announced once.
    handler.OnStatus = [&](TVqComponent*, TVqStatus status, const std::string& text) {
      disconnected += status == hsDisconnected && text == "Disconnected.";
    };
    try {
      handler.ReceiveLine();
      FAIL() << "no exception for '" << sent << "'";
    } catch (const EVqConnClosedGracefully& e) {
      EXPECT_STREQ(e.what(), "Connection Closed Gracefully.");
    }
    EXPECT_TRUE(handler.PeerClosed());
    EXPECT_FALSE(handler.Opened());
    EXPECT_EQ(disconnected, 1);
  }
}

TEST(LineReading, LinesSentBeforeTheCloseAreStillRead) {
  TSocketPairHandler handler;
  handler.PeerSend("221 bye\r\n");
  handler.ClosePeer();
  EXPECT_TRUE(handler.IsConnected());  // bytes still waiting
  EXPECT_EQ(handler.ReceiveLine(), "221 bye");
  EXPECT_FALSE(handler.IsConnected());
  // With the waiting line consumed, the close itself is what this read meets.
  EXPECT_THROW(handler.ReceiveLine(), EVqConnClosedGracefully);
}

}  // namespace
