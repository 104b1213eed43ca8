// Loading a long account list: 1,000 accounts of eight values each from the INI file, as
// the program does at every start.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "accounts/AccountStore.h"

namespace {

// Writes one settings section and count account sections into a fresh folder under /tmp. The
// stream closes when the function returns, so the caller finds the file complete.
std::string WriteAccounts(int count) {
  char folder[] = "/tmp/vq_bench_accounts_XXXXXX";
  if (!::mkdtemp(folder)) std::abort();
  const std::string path = std::string(folder) + "/Velquint.ini";
  std::ofstream file(path);
  file << "[SETTINGS]\nReadTimeOut=3000\n";
  for (int i = 0; i < count; ++i) {
    file << "\n[ACCOUNT-USER" << i << "]\nSMTPServer=smtp" << i << ".example.org\nSMTPPort=587\n"
         << "SMTPEncryption=1\nSMTPAuthentification=satDefault\nUsername=user" << i << "@example.org\n"
         << "Password=hex:0A1B2C3D4E5F\nSenderRealname=User " << i << "\nSenderEmail=user" << i << "@example.org\n";
  }
  return path;
}

// The file is written once, before the timed loop. Every pass loads into the same store, so the
// size check also fails if a second load appends, giving 2000, instead of replacing.
void LoadThousandAccounts(benchmark::State& state) {
  TAccountStore store{.iniPath = WriteAccounts(1000)};
  for (auto _ : state) {
    LoadAccounts(store);
    if (store.accounts.size() != 1000) std::abort();
  }
  // The folder goes with the file, since each call of this function makes its own.
  std::filesystem::remove_all(std::filesystem::path(store.iniPath).parent_path());
}

BENCHMARK(LoadThousandAccounts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
