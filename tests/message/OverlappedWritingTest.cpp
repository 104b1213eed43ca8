// The overlapped writing of encoded data: order and completeness, the bound on what the
// producer may run ahead, and both sides' failures ending both without a hang.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "message/OverlappedWriting.h"

namespace {

// Small enough that a few thousand bytes already cross several portions, so the limits below are
// reached quickly.
constexpr size_t kPortion = 1000;

// Bytes that show any reordering or loss: a counter's digits.
std::string Numbered(size_t size) {
  std::string bytes;
  // The loop may overshoot by part of the last number and its comma, which resize cuts off: for
  // size 5 it builds "0,1,2," and keeps "0,1,2". Size 0 gives an empty string.
  for (size_t i = 0; bytes.size() < size; ++i) bytes += std::to_string(i) + ",";
  bytes.resize(size);
  return bytes;
}

TEST(OverlappedWriting, BytesArriveInOrderInPiecesOfAtLeastAPortion) {
  struct Case {
    size_t total;
    size_t chunk;  // the producer's writes
  };
  // The totals lie on and around the portion's edge: nothing at all, one byte below, exactly one
  // portion, one above. With chunk 4001 and total 5000 the producer makes two writes of 4001 and
  // 999 bytes, the first far larger than a portion.
  for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{kPortion - 1, 7}, Case{kPortion, kPortion}, Case{kPortion + 1, 1},
                        Case{10 * kPortion + 3, 333}, Case{5 * kPortion, 4 * kPortion + 1}, Case{100000, 1}}) {
    SCOPED_TRACE("total " + std::to_string(c.total) + " chunk " + std::to_string(c.chunk));
    const std::string source = Numbered(c.total);
    std::string received;
    std::vector<size_t> pieces;
    WriteOverlapped(
        kPortion,
        [&](TVqStream& stream) {
          for (size_t at = 0; at < source.size(); at += c.chunk)
            stream.Write(std::string_view(source).substr(at, c.chunk));
        },
        [&](std::string_view bytes) {
          received += bytes;
          pieces.push_back(bytes.size());
        });
    EXPECT_EQ(received, source);
    // Only the last piece may be shorter than a portion, as it carries the rest. Writing i + 1 <
    // size() keeps the unsigned arithmetic from wrapping when there are no pieces.
    for (size_t i = 0; i + 1 < pieces.size(); ++i) EXPECT_GE(pieces[i], kPortion) << "piece " << i;
    if (!pieces.empty()) EXPECT_GT(pieces.back(), 0u);
  }
}

TEST(OverlappedWriting, TheProducerRunsAtMostOnePortionAheadOfTheWriting) {
  std::atomic<size_t> produced{0};
  size_t written = 0;
  size_t furthestAhead = 0;
  WriteOverlapped(
      kPortion,
      [&](TVqStream& stream) {
        // Single-byte writes make the lead measurable to the byte. The counter rises only after
        // Write has returned, so a byte whose Write is still blocked is not counted as produced.
        for (int i = 0; i < 50 * static_cast<int>(kPortion); ++i) {
          stream.Write("x", 1);
          ++produced;
        }
      },
      [&](std::string_view bytes) {
        written += bytes.size();                                    // this piece counts as written from its start
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // a slow connection
        furthestAhead = std::max(furthestAhead, produced.load() - std::min(produced.load(), written));
      });
  EXPECT_EQ(written, 50 * kPortion);
  EXPECT_LE(furthestAhead, kPortion);
}

TEST(OverlappedWriting, AFailingProducerEndsTheWritingWithItsError) {
  size_t written = 0;
  try {
    WriteOverlapped(
        kPortion,
        [](TVqStream& stream) {
          stream.Write(Numbered(3 * kPortion));
          throw EFileError("Die Datei \"a.bin\" kann nicht gelesen werden.");
        },
        [&](std::string_view bytes) { written += bytes.size(); });
    ADD_FAILURE() << "no exception";
  } catch (const EFileError& e) {
    EXPECT_STREQ(e.what(), "Die Datei \"a.bin\" kann nicht gelesen werden.");
  }
  // Only an upper limit: how much of the three portions goes out before the error ends the writing
  // is left open.
  EXPECT_LE(written, 3 * kPortion);
}

TEST(OverlappedWriting, AFailingWriteStopsAProducerThatWouldNeverEnd) {
  std::atomic<size_t> produced{0};
  int writes = 0;
  try {
    WriteOverlapped(
        kPortion,
        [&](TVqStream& stream) {
          const std::string piece(100, 'y');
          for (;;) {  // only the stop from the writing side ends it
            stream.Write(piece);
            produced += piece.size();
          }
        },
        [&](std::string_view) {
          // The first two pieces succeed and the third fails. That writes is still 3 at the end
          // shows that no further piece is handed over after a failure.
          if (++writes == 3) throw std::runtime_error("Connection reset by peer.");
        });
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Connection reset by peer.");
  }
  EXPECT_EQ(writes, 3);
  EXPECT_LE(produced.load(), 5 * kPortion);
}

}  // namespace
