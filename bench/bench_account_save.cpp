// Saving a long account list, as the accounts dialog does with every account at once:
// 10, 100 and 1,000 password accounts, written to a new INI file and saved back over it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "accounts/AccountStore.h"
#include "platform/IniProfile.h"

namespace {

std::vector<TMailAccount> Accounts(int count) {
  std::vector<TMailAccount> accounts;
  for (int i = 0; i < count; ++i) {
    TMailAccount account;
    account.Accountname = "USER" + std::to_string(i);
    account.SMTPServer = "smtp" + std::to_string(i) + ".example.org";
    account.SMTPPort = 587;
    account.Encryption = 1;
    account.SMTPAuth = satDefault;
    account.SMTPUser = "user" + std::to_string(i) + "@example.org";
    account.SMTPPass = "Geheim-" + std::to_string(i);
    account.SenderRealname = "User " + std::to_string(i);
    account.SenderEmail = account.SMTPUser;
    accounts.push_back(account);
  }
  return accounts;
}

std::string TemporaryIniPath() {
  char folder[] = "/tmp/vq_bench_account_save_XXXXXX";
  if (!::mkdtemp(folder)) std::abort();
  return std::string(folder) + "/Velquint.ini";
}

void ExpectAccountsInFile(const benchmark::State& state, const TAccountStore& store) {
  if (static_cast<int64_t>(ReadIniSectionNames(store.iniPath).size()) != state.range(0)) std::abort();
  std::filesystem::remove_all(std::filesystem::path(store.iniPath).parent_path());
}

// The first save: every section and key is new to the file.
void SaveNewAccountList(benchmark::State& state) {
  TAccountStore store{.iniPath = TemporaryIniPath()};
  const std::vector<TMailAccount> accounts = Accounts(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(store.iniPath);
    store.accounts = accounts;
    state.ResumeTiming();
    SaveAccounts(store);
  }
  ExpectAccountsInFile(state, store);
}

// The accounts dialog: the loaded list saved back over the file it came from.
void SaveLoadedAccountList(benchmark::State& state) {
  TAccountStore store{.iniPath = TemporaryIniPath()};
  store.accounts = Accounts(static_cast<int>(state.range(0)));
  SaveAccounts(store);
  LoadStoredAccounts(store);
  for (auto _ : state) SaveAccounts(store);
  ExpectAccountsInFile(state, store);
}

BENCHMARK(SaveNewAccountList)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveLoadedAccountList)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
