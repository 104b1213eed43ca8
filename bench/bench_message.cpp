// Address lists parsed, formatted and folded at 1,000 to 100,000 addresses (the cost must
// grow linearly), and, with --write-attachment, one message with a large attachment
// written to a file, reporting its time and the peak resident memory of the process.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "message/VqEMailAddress.h"
#include "message/VqHeaderList.h"
#include "message/VqMessage.h"

namespace {

// Every third address, starting with the first, gets a quoted display name holding a comma, so a
// parser that splits at each comma would go wrong. For a count of 4, addresses 0 and 3 are quoted,
// and 1 and 2 are bare.
std::string AddressListText(int64_t count) {
  std::string text;
  for (int64_t i = 0; i < count; ++i) {
    if (i > 0) text += ", ";
    text += (i % 3 == 0) ? "\"Mustermann, Max " + std::to_string(i) + "\" <max" + std::to_string(i) + "@example.org>"
                         : "user" + std::to_string(i) + "@example.org";
  }
  return text;
}

void BM_ParseAddressList(benchmark::State& state) {
  // The text is built outside the loop so that only parsing is timed. The list is new in each
  // pass, so none starts with addresses left by the one before.
  std::string text = AddressListText(state.range(0));
  for (auto _ : state) {
    TVqEMailAddressList list;
    list.SetAddressesText(text);
    benchmark::DoNotOptimize(list.Count());
  }
  // Hands the address count to the library as N, which Complexity() needs to fit the growth of the
  // cost.
  state.SetComplexityN(state.range(0));
}

void BM_FormatAddressList(benchmark::State& state) {
  TVqEMailAddressList list;
  list.SetAddressesText(AddressListText(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(list.AddressesText());
  state.SetComplexityN(state.range(0));
}

// The value is parsed and formatted once beforehand, leaving the loop to time only the setting of
// the header in an empty list.
void BM_FoldAddressList(benchmark::State& state) {
  TVqEMailAddressList list;
  list.SetAddressesText(AddressListText(state.range(0)));
  std::string value = list.AddressesText();
  for (auto _ : state) {
    TVqHeaderList header;
    header.SetHeaderValue("To", value);
    benchmark::DoNotOptimize(header.Count());
  }
  state.SetComplexityN(state.range(0));
}

// The multiplier of 10 gives the sizes 1000, 10000 and 100000. Without an argument, Complexity()
// picks the curve that fits best and only reports it, so faster growth does not fail the run.
BENCHMARK(BM_ParseAddressList)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_FormatAddressList)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_FoldAddressList)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

// Writes a mail with the attachment to the output file, as composition writes its copy.
int WriteAttachment(const char* attachment, const char* output) {
  TVqMessage message;
  message.Reset();
  message.AddHeaderLine("X-Mailer: Velquint benchmark");
  message.From().Name = "Max Mustermann";
  message.From().Address = "max@example.org";
  message.Recipients.SetAddressesText("a@example.org");
  message.Subject = "Large attachment";
  message.SetContentType("multipart/mixed");
  TVqText& alternative = message.Parts.Add<TVqText>();
  alternative.SetContentType("multipart/alternative");
  TVqText& text = message.Parts.Add<TVqText>(std::vector<std::string>{"See the attachment."});
  text.SetContentType("text/plain");
  text.SetContentTransfer("quoted-printable");
  message.Parts.Add<TVqAttachmentFile>(attachment);

  // The clock covers only WriteToFile. The CPU time and peak memory printed below count from the
  // start of the process, so they include composing the message.
  auto start = std::chrono::steady_clock::now();
  message.WriteToFile(output);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Joins whole seconds and microseconds: 2 s and 500000 us give 2.5.
  auto cpuSeconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  // On Linux ru_maxrss is already in kilobytes, as the label says.
  std::printf("seconds %.3f\ncpu_seconds %.3f\npeak_rss_kb %ld\n", seconds,
              cpuSeconds(usage.ru_utime) + cpuSeconds(usage.ru_stime), usage.ru_maxrss);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Checked before the library sees the arguments, because this mode runs no benchmark. With any
  // other number of arguments the flag falls through to the library.
  if (argc == 4 && std::strcmp(argv[1], "--write-attachment") == 0) return WriteAttachment(argv[2], argv[3]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
