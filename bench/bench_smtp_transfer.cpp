// A 75 MB attachment through Deliver over STARTTLS on loopback, against curl uploading
// the same message, pre-built, to the same discarding server. Prints curl's time, ours
// and the ratio.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "message/VqMessage.h"
#include "smtp/VqSMTP.h"
#include "smtp/connection/VqSSLIOHandlerSocketOpenSSL.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestPki.h"

namespace {

// A multiple of 8, so the fill loop in Workload, which writes 8 bytes at a time, leaves no zero
// bytes at the end.
constexpr size_t kAttachmentBytes = 75u * 1024 * 1024;
constexpr const char* kSender = "sender@example.org";
constexpr const char* kRecipient = "recipient@example.org";

// The attachment and the pre-built message for curl, in a directory that goes at exit.
class Workload {
 public:
  // The order matters: the attachment must be on disk before the message that names it is composed
  // and written. The fixed seed gives the same bytes in every run.
  Workload() {
    char pattern[] = "/tmp/vq_bench_XXXXXX";
    dir_ = mkdtemp(pattern);
    attachment_ = dir_ + "/attachment.bin";
    std::string bytes(kAttachmentBytes, '\0');
    std::mt19937_64 random(42);
    for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
      uint64_t value = random();
      std::memcpy(&bytes[i], &value, 8);
    }
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before WriteToFile below needs it.
    std::ofstream(attachment_, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    prebuilt_ = dir_ + "/message.eml";
    TVqMessage message;
    Compose(message);
    message.WriteToFile(prebuilt_);
  }
  ~Workload() { std::filesystem::remove_all(dir_); }

  // Used both for curl's pre-built file and for each message given to Deliver, so a change here
  // reaches both sides of the comparison.
  void Compose(TVqMessage& message) const {
    message.From().Address = kSender;
    message.Recipients.Add().Address = kRecipient;
    message.Subject = "Transfer benchmark";
    message.Parts.Add<TVqText>(std::vector<std::string>{"The attachment follows."});
    message.Parts.Add<TVqAttachmentFile>(attachment_);
  }
  const std::string& Prebuilt() const { return prebuilt_; }

 private:
  std::string dir_;
  std::string attachment_;
  std::string prebuilt_;
};

// Built at the first call and kept until exit, when its destructor removes the directory. main
// calls it early so that no benchmark pays for the setup.
const Workload& Work() {
  static const Workload workload;
  return workload;
}

ServerScript Sink() { return ServerScript::Happy().DiscardData(); }

// Each pass covers a whole session: client setup, composing, connecting, delivery and quitting.
// The TLS options are set before the handler is moved into smtp, because the pointer is empty
// afterwards.
void BM_DeliverStartTls(benchmark::State& state) {
  ScriptedServer server(Sink(), std::chrono::seconds(60));
  for (auto _ : state) {
    TVqSMTP smtp;
    auto handler = std::make_unique<TVqSSLIOHandlerSocketOpenSSL>();
    handler->SSLOptions.SetMethod(sslvSSLv23);
    handler->SSLOptions.Mode = sslmClient;
    smtp.SetIOHandler(std::move(handler));
    smtp.SetUseTLS(utUseRequireTLS);
    smtp.SetHost("127.0.0.1");
    smtp.SetPort(server.Port());
    smtp.SetReadTimeout(60000);
    smtp.AuthType = satNone;
    TVqMessage message;
    Work().Compose(message);
    smtp.ConnectAndGreet();
    smtp.Deliver(message);
    smtp.QuitAndClose();
  }
  // The server is new for each run of this function, so its count starts at zero and must equal
  // the passes, here 3.
  if (server.DiscardedMessages() != static_cast<size_t>(state.iterations())) state.SkipWithError("mail lost");
}

void BM_CurlStartTls(benchmark::State& state) {
  ScriptedServer server(Sink(), std::chrono::seconds(60));
  // With --ssl-reqd curl fails instead of going on without TLS, so a plain transfer cannot pass as
  // a result.
  const std::string command = "curl -sS --ssl-reqd --cacert " + TestPki::Get().CaCertFile() +
                              " --url smtp://127.0.0.1:" + std::to_string(server.Port()) + " --mail-from " + kSender +
                              " --mail-rcpt " + kRecipient + " --upload-file " + Work().Prebuilt();
  // The measured time includes starting a shell and curl in each pass.
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
}

// Wall time is needed because curl runs in a process of its own, whose CPU time the benchmark
// would not see. Both UseRealTime and Iterations(3) add to the benchmark names that main looks up.
BENCHMARK(BM_CurlStartTls)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DeliverStartTls)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Keeps the mean wall time of each benchmark for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // The base class still prints the table. Failed runs are left out, so main finds no entry for
  // them. The accumulated time is the sum over all passes: 6 s in 3 iterations is stored as 2.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (!run.error_occurred)
        seconds[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations);
  }
  std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
  TestPki::Get().TrustInEnvironment();  // the client and curl both trust the test CA
  Work();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // These names must match the registrations above exactly. A filter on the command line that
  // leaves out either benchmark also ends in the error below.
  auto curl = reporter.seconds.find("BM_CurlStartTls/iterations:3/real_time");
  auto ours = reporter.seconds.find("BM_DeliverStartTls/iterations:3/real_time");
  if (curl == reporter.seconds.end() || ours == reporter.seconds.end()) {
    std::fprintf(stderr, "a benchmark did not run\n");
    return 1;
  }
  // The goal is only printed; a higher ratio does not change the exit status.
  std::printf("75 MB attachment over STARTTLS: curl %.0f ms, Deliver %.0f ms, ratio %.2f (goal <= 1.20)\n",
              curl->second * 1000, ours->second * 1000, ours->second / curl->second);
  return 0;
}
