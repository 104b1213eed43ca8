// Commands and replies over a connection, and the work events the handler passes on.
#include <gtest/gtest.h>

#include "smtp/connection/VqTCPConnection.h"
#include "tests/smtp/connection/SocketPairHandler.h"

namespace {

// Runs a TVqTCPConnection over a socket pair, with the test as the server. Replies are queued with
// PeerSend before the command that reads them, and what the connection wrote is collected
// afterwards with PeerReceiveAll. The connection owns the handler; the raw pointer beside it is
// for the test's side and is valid while the connection keeps that handler. The later tests check
// the work events that the handler's byte counts lead to, and the status texts.
struct Connection {
  TVqTCPConnection connection;
  TSocketPairHandler* handler;
  Connection() {
    auto owned = std::make_unique<TSocketPairHandler>();
    handler = owned.get();
    connection.SetIOHandler(std::move(owned));
  }
};

TEST(CommandReply, AcceptedCodes) {
  Connection c;
  // One thread plays both sides, so a reply for each of the three commands has to be waiting
  // before the first ExecCommand starts to read.
  c.handler->PeerSend("354 go ahead\r\n354 go ahead\r\n354 go ahead\r\n");
  // An empty list of accepted codes refuses nothing: 354 is returned, not raised.
  EXPECT_EQ(c.connection.ExecCommand("DATA", std::vector<int>{}), 354);
  EXPECT_EQ(c.connection.ExecCommand("DATA"), 354);  // a negative single code takes any
  try {
    c.connection.ExecCommand("DATA", 250);
    FAIL() << "no exception";
  } catch (const EVqSMTPReplyError& e) {
    EXPECT_EQ(e.ReplyCode(), 354);
    EXPECT_STREQ(e.what(), "go ahead\r\n");
  }
  EXPECT_EQ(c.connection.LastReply().Summary(), "354 go ahead");  // kept for the log
  EXPECT_EQ(c.handler->PeerReceiveAll(), "DATA\r\nDATA\r\nDATA\r\n");
}

TEST(CommandReply, LineBreakInACommandIsRefusedBeforeWriting) {
  Connection c;
  // A lone CR or a lone LF is refused just like the pair.
  for (const char* line : {"RCPT TO:<a@b>\r\nDATA", "NOOP\n", "NOOP\r"})
    EXPECT_THROW(c.connection.ExecCommand(line), EVqCommandLineBreak) << line;
  EXPECT_EQ(c.handler->PeerReceiveAll(), "");
}

TEST(CommandReply, EndlessReplyGivesUp) {
  Connection c;
  std::string lines;
  // A hyphen after the code means that more lines follow, so these lines use up every attempt and
  // the closing "250 end" is not reached.
  for (int i = 0; i < TVqIOHandler::kMaxLineAttempts; ++i) lines += "250-more\r\n";
  c.handler->PeerSend(lines + "250 end\r\n");
  EXPECT_THROW(c.connection.ReadReply(), EVqReadLnWaitMaxAttemptsExceeded);
}

TEST(CommandReply, WithoutHandlerNotConnected) {
  TVqTCPConnection connection;
  EXPECT_THROW(connection.ExecCommand("NOOP"), EVqNotConnected);
  EXPECT_THROW(connection.ReadReply(), EVqNotConnected);
}

TEST(WorkEvents, HandlerCountsReachTheConnectionOnlyInsideAPhase) {
  Connection c;
  std::vector<std::string> events;
  c.connection.OnWorkBegin = [&](TVqComponent*, TWorkMode, int64_t max) {
    events.push_back("begin " + std::to_string(max));
  };
  c.connection.OnWork = [&](TVqComponent*, TWorkMode, int64_t position) { events.push_back(std::to_string(position)); };
  c.connection.OnWorkEnd = [&](TVqComponent*, TWorkMode) { events.push_back("end"); };

  c.handler->WriteLine("outside");  // no phase: no events
  c.connection.StartWork(wmWrite, 0);
  c.connection.StartWork(wmWrite, 99);  // nested: no second begin
  c.handler->WriteLine("abc");
  c.handler->WriteLine("de");
  c.connection.FinishWork(wmWrite);
  c.connection.FinishWork(wmWrite);
  c.handler->PeerSend("250 ok\r\n");
  c.connection.ReadReply();  // reading is counted, but no read phase is open
  // Positions are running totals that include the CRLF: "abc" makes 5, "de" adds 4 to make 9. The
  // nested StartWork's 99 does not show, and one "end" comes for two FinishWork calls.
  EXPECT_EQ(events, (std::vector<std::string>{"begin 0", "5", "9", "end"}));
}

TEST(StatusTexts, KindsAndArguments) {
  EXPECT_EQ(TVqComponent::StatusText(hsResolving, "mail.example.org"), "Resolving hostname mail.example.org.");
  EXPECT_EQ(TVqComponent::StatusText(hsConnecting, "127.0.0.1"), "Connecting to 127.0.0.1.");
  // A text with no place for an argument ignores it; hsStatusText is the argument itself, and so
  // empty without one.
  EXPECT_EQ(TVqComponent::StatusText(hsConnected, "ignored"), "Connected.");
  EXPECT_EQ(TVqComponent::StatusText(hsStatusText, "Encoding text"), "Encoding text");
  EXPECT_EQ(TVqComponent::StatusText(hsStatusText), "");
}

}  // namespace
