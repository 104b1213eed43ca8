// Writing to the connection: 7-bit text, dot escaping, batches, work counting, closed peers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/VqStream.h"
#include "smtp/connection/VqIOHandlerStream.h"
#include "smtp/connection/VqTCPStream.h"
#include "tests/smtp/connection/SocketPairHandler.h"

namespace {

TEST(Writing, TextIsSentSevenBit) {
  TSocketPairHandler handler;
  // The literal is split because the "e" would otherwise be read as another hex digit of \x9F.
  handler.WriteLine(
      "Gr\xC3\xBC\xC3\x9F"
      "e \xE2\x82\xAC");  // "Grüße €"
  // One question mark stands for a whole character, not for a byte: the three bytes of the euro
  // sign give a single "?".
  EXPECT_EQ(handler.PeerReceiveAll(), "Gr??e ?\r\n");
}

TEST(Writing, DataLinesDoubleOnlyALeadingDot) {
  struct {
    const char* line;
    const char* wire;
  } cases[] = {
      {".", "..\r\n"}, {".hidden", "..hidden\r\n"}, {"a.b", "a.b\r\n"}, {"end.", "end.\r\n"}, {"", "\r\n"},
  };
  for (const auto& c : cases) {
    TSocketPairHandler handler;
    handler.WriteDataLine(c.line);
    EXPECT_EQ(handler.PeerReceiveAll(), c.wire) << c.line;
  }
  TSocketPairHandler handler;
  // With true, the closing "." line is added and stays single, which sets it apart from a data
  // line "." sent as "..".
  handler.WriteDataLines({".x", "y"}, true);
  EXPECT_EQ(handler.PeerReceiveAll(), "..x\r\ny\r\n.\r\n");
}

// Counts the sends the transport sees, through the work events of a sink.
struct WorkLog : TVqComponent {
  std::vector<int64_t> positions;
  // The positions are running totals, not the sizes of single sends. The lambda holds this, so a
  // log must not be copied.
  WorkLog() {
    OnWork = [this](TVqComponent*, TWorkMode mode, int64_t position) {
      if (mode == wmWrite) positions.push_back(position);
    };
  }
};

TEST(Writing, BatchCollectsUntilItEnds) {
  TSocketPairHandler handler;
  WorkLog log;
  handler.SetWorkSink(&log);
  log.StartWork(wmWrite);
  handler.WriteLines({"Subject: a", "To: b", ""});
  // The lines take 12, 7 and 2 bytes with their CRLFs, 21 in all.
  EXPECT_EQ(log.positions, (std::vector<int64_t>{21}));  // one send for the whole block
  EXPECT_EQ(handler.PeerReceiveAll(), "Subject: a\r\nTo: b\r\n\r\n");

  handler.BeginWriteBatch();
  handler.WriteLine("dropped");
  handler.AbortWriteBatch();
  EXPECT_FALSE(handler.WriteBatching());
  EXPECT_EQ(handler.PeerReceiveAll(), "");
}

// Portions leave whole and in order, whether they come from collected small writes, from
// one large write, or from the collected rest topped up by the next write.
TEST(Writing, BatchWithAThresholdSendsWholePortionsInOrder) {
  struct Case {
    std::vector<size_t> writes;
    std::vector<int64_t> sends;  // write work positions, the last one from ending the batch
  };
  // In {99, 1, 201} the first write waits, the second fills the portion of 100, and the third
  // gives 200 and 300 and leaves one byte, which ending the batch sends as 301. For {100} nothing
  // is left, so the end adds no send.
  const Case cases[] = {
      {{30, 30, 30, 30}, {100, 120}},       {{250}, {100, 200, 250}},
      {{99, 1, 201}, {100, 200, 300, 301}}, {{100}, {100}},
      {{40, 260}, {100, 200, 300}},         {{0, 5}, {5}},
  };
  for (const Case& c : cases) {
    TSocketPairHandler handler;
    WorkLog log;
    handler.SetWorkSink(&log);
    log.StartWork(wmWrite);
    std::string all;
    handler.BeginWriteBatch(100);
    // The alphabet runs on across the writes, so lost or swapped bytes show up in the comparison
    // below.
    for (size_t size : c.writes) {
      std::string bytes;
      while (bytes.size() < size) bytes += static_cast<char>('a' + (all.size() + bytes.size()) % 26);
      handler.Write(bytes);
      all += bytes;
    }
    handler.EndWriteBatch();
    EXPECT_EQ(log.positions, c.sends) << ::testing::PrintToString(c.writes);
    EXPECT_EQ(handler.PeerReceiveAll(), all) << ::testing::PrintToString(c.writes);
  }
}

TEST(Writing, ConnectionStreamSendsThresholdPortions) {
  TSocketPairHandler handler;
  WorkLog log;
  handler.SetWorkSink(&log);
  log.StartWork(wmWrite);
  {
    TVqTCPStream stream(handler, 8192);
    // Of 10000 bytes 8192 leave and 1808 stay. The next 7000 make 8808, so another 8192 leave, and
    // Close sends the last 616.
    stream.Write(std::string(10000, 'x'));
    stream.Write(std::string(7000, 'y'));
    EXPECT_EQ(log.positions, (std::vector<int64_t>{8192, 16384}));
    stream.Close();
  }
  EXPECT_EQ(log.positions, (std::vector<int64_t>{8192, 16384, 17000}));
  EXPECT_EQ(handler.PeerReceiveAll().size(), 17000u);
  EXPECT_FALSE(handler.WriteBatching());
}

TEST(Writing, ConnectionStreamDropsItsBatchWhenLeftByAnException) {
  TSocketPairHandler handler;
  try {
    TVqTCPStream stream(handler, 8192);
    stream.Write("half a message");
    // Leaves the block before Close is called, so the stream's destructor has to drop the
    // collected text instead of sending half a message.
    throw EFileError("attachment unreadable");
  } catch (const EFileError&) {
  }
  EXPECT_FALSE(handler.WriteBatching());
  EXPECT_EQ(handler.PeerReceiveAll(), "");
}

TEST(Writing, ConnectionStreamJoinsABatchAlreadyOpen) {
  TSocketPairHandler handler;
  handler.BeginWriteBatch();
  {
    // The batch belongs to the code that opened it, so the stream's end neither sends nor drops
    // the text; EndWriteBatch below sends it.
    TVqTCPStream stream(handler, 8192);
    stream.Write("inside");
  }
  EXPECT_TRUE(handler.WriteBatching());
  handler.EndWriteBatch();
  EXPECT_EQ(handler.PeerReceiveAll(), "inside");
}

TEST(Writing, ClosedPeerRaisesAndClosesTheHandler) {
  TSocketPairHandler handler;
  handler.ClosePeer();
  try {
    handler.WriteLine("MAIL FROM:<a@b>");
    FAIL() << "no exception";
  } catch (const EVqSocketError& e) {
    EXPECT_EQ(e.LastError(), 10058);
  }
  EXPECT_TRUE(handler.PeerClosed());
  EXPECT_FALSE(handler.Opened());
  // The failed write has already closed the handler, so a second attempt raises a different
  // exception from the first.
  EXPECT_THROW(handler.WriteLine("again"), EVqConnClosedGracefully);
}

TEST(Writing, StreamHandlerWritesToAStream) {
  TVqMemoryStream file;
  TVqIOHandlerStream handler(&file);
  // The same line and dot rules apply when the target is a stream instead of a socket.
  handler.Open();
  handler.WriteLines({"Subject: x", ""});
  handler.WriteDataLine(".body");
  EXPECT_EQ(file.Bytes(), "Subject: x\r\n\r\n..body\r\n");
}

}  // namespace
