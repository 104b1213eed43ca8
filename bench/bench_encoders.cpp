// Throughput of the base64 and quoted-printable message encoders on 64 MB (or the file named by
// VQ_BENCH_INPUT, read through a file stream as an attachment would be), into a sink that
// discards. bench/encoders.sh sets these figures beside base64 -w76 and openssl base64.
// Beside them, the time to encode a subject of 100,000 characters as header words.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

#include "coders/HeaderWords.h"
#include "coders/VqMessageCoder.h"

namespace {

constexpr size_t kDefaultSize = 64 * 1024 * 1024;

class TDiscardStream final : public TVqStream {
 public:
  size_t Read(void*, size_t) override { return 0; }
  void Write(const void*, size_t count) override { written_ += static_cast<int64_t>(count); }
  int64_t Position() const override { return written_; }
  void SetPosition(int64_t) override {}
  int64_t Size() const override { return written_; }

 private:
  int64_t written_ = 0;
};

const std::string& RandomBytes() {
  static const std::string bytes = [] {
    std::string data(kDefaultSize, '\0');
    std::mt19937_64 random(1);
    for (size_t i = 0; i + 8 <= data.size(); i += 8) {
      uint64_t value = random();
      std::memcpy(data.data() + i, &value, 8);
    }
    return data;
  }();
  return bytes;
}

// Prose with umlauts and line ends: the usual input of the quoted-printable encoder.
const std::string& Text() {
  static const std::string text = [] {
    const std::string line =
        "Sehr geehrte Damen und Herren, anbei die Unterlagen f\xFC"
        "r die Sitzung am Montag. Gr\xFC\xDF"
        "e aus K\xF6ln.\r\n";
    std::string data;
    data.reserve(kDefaultSize + line.size());
    while (data.size() < kDefaultSize) data += line;
    return data;
  }();
  return text;
}

template <typename TEncoder>
void RunEncoder(benchmark::State& state, const std::string& bytes) {
  const char* path = std::getenv("VQ_BENCH_INPUT");
  std::unique_ptr<TVqStream> source;
  if (path && *path) {
    source = std::make_unique<TVqFileStream>(path, TVqFileStream::Mode::OpenRead);
  } else {
    source = std::make_unique<TVqMemoryStream>(bytes);
  }
  for (auto _ : state) {
    TDiscardStream sink;
    source->SetPosition(0);
    TEncoder().Encode(*source, sink);
    benchmark::DoNotOptimize(sink.Size());
  }
  state.SetBytesProcessed(state.iterations() * source->Size());
}

void Base64(benchmark::State& state) { RunEncoder<TVqMessageEncoderMIME>(state, RandomBytes()); }
void QuotedPrintableBinary(benchmark::State& state) {
  RunEncoder<TVqMessageEncoderQuotedPrintable>(state, RandomBytes());
}
void QuotedPrintableText(benchmark::State& state) {
  unsetenv("VQ_BENCH_INPUT");  // always prose
  RunEncoder<TVqMessageEncoderQuotedPrintable>(state, Text());
}

// A subject of 100,000 times the same character: umlauts become encoded words, ASCII stays.
void HeaderWords(benchmark::State& state, const char* character, char letter, const char* charset) {
  std::string subject;
  for (int i = 0; i < 100000; ++i) subject += character;
  for (auto _ : state) benchmark::DoNotOptimize(EncodeHeaderWords(subject, "", letter, charset));
}

BENCHMARK(Base64)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(QuotedPrintableBinary)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(QuotedPrintableText)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(HeaderWords, Umlaut, "\xC3\xA4", 'Q', "ISO-8859-1")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HeaderWords, Ascii, "a", 'Q', "ISO-8859-1")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HeaderWords, Japanese, "\xE6\x97\xA5", 'B', "ISO-2022-JP")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
