// The password of every kind of login stays out of the log, stderr, stdout and the
// temporary files, and the files the run creates are the owner's alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "coders/VqCoderMIME.h"
#include "tests/hardening/BatchRun.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestPki.h"

namespace {

namespace fs = std::filesystem;

const std::string kUser = "tester";
const std::string kPassword = "Geh31m-Pw!x";

std::string Base64(const std::string& bytes) { return TVqEncoderMIME().EncodeBytes(bytes); }

struct LoginCase {
  const char* name;
  const char* auth;
  std::string mechanism;  // announced after STARTTLS; empty: the willing server's list
  ServerScript answer;    // replaces the willing server's AUTH answer when it has steps
  bool sends = true;      // ANONYMOUS and EXTERNAL have no settings in a send run: never ready
};

ServerScript Challenge(const std::string& text) {
  return ServerScript().Send("334 " + Base64(text)).ExpectPrefix("").Send("235 2.7.0 Authentication successful");
}

std::vector<LoginCase> Cases() {
  const ServerScript accept = ServerScript().Send("235 2.7.0 Authentication successful");
  return {
      {"none", "satNone", "", {}},
      {"AUTH LOGIN", "satDefault", "", {}},
      {"SASL PLAIN", "satSASL", "PLAIN", {}},
      {"SASL LOGIN", "satSASL", "LOGIN", {}},
      {"SASL CRAM-MD5", "satSASL", "CRAM-MD5", {}},
      {"SASL CRAM-SHA1", "satSASL", "CRAM-SHA1", Challenge("<1896.697170952@localhost>")},
      {"SASL SKEY", "satSASL", "SKEY", Challenge("99 th99")},
      {"SASL OTP", "satSASL", "OTP", Challenge("otp-md5 499 ke1234 ext")},
      {"SASL ANONYMOUS", "satSASL", "ANONYMOUS", accept, false},
      {"SASL EXTERNAL", "satSASL", "EXTERNAL", accept, false},
  };
}

// The password as it could leak: clear, base64 alone, and base64 as PLAIN and LOGIN carry it.
std::vector<std::string> Leaks() {
  return {kPassword, Base64(kPassword), Base64(std::string(1, '\0') + kUser + '\0' + kPassword),
          Base64(kUser + '\0' + kUser + '\0' + kPassword)};
}

TEST(Secrets, NoLoginLeavesThePasswordInTheLogOutputOrTemporaryFiles) {
  TestPki::Get().TrustInEnvironment();
  for (const LoginCase& login : Cases()) {
    SCOPED_TRACE(login.name);
    ServerScript script = ServerScript::Happy();
    if (!login.mechanism.empty()) script.ExtensionsAfterTls({"8BITMIME", "AUTH " + login.mechanism});
    if (!login.answer.Steps().empty()) script.On("AUTH", login.answer);
    ScriptedServer server(script);
    TBatchRun run({.port = server.Port(), .auth = login.auth, .user = kUser, .password = kPassword});
    TRunResult result = run.Send();
    ASSERT_EQ(result.exitCode, login.sends ? 0 : 1) << result.err << run.LoggedError();
    ASSERT_TRUE(server.WaitForSessions(1));
    if (login.sends && !login.mechanism.empty()) {
      bool authenticated = false;
      for (const std::string& line : server.Transcript())
        authenticated |= line.rfind("AUTH " + login.mechanism, 0) == 0;
      EXPECT_TRUE(authenticated) << "the announced mechanism was not used";
    }

    // Every file the run left, the log among them; the temporary folder is the run's own.
    std::vector<std::pair<std::string, std::string>> places = {{"stdout", result.out}, {"stderr", result.err}};
    int tempFiles = 0;
    for (const auto& entry : fs::recursive_directory_iterator(run.dir.Path())) {
      if (!entry.is_regular_file()) continue;
      const std::string name = entry.path().filename().string();
      places.emplace_back(name, run.dir.Read(fs::relative(entry.path(), run.dir.Path()).string()));
      if (name == "Logfile.log" || name.rfind("$VQ", 0) == 0) {
        tempFiles += name != "Logfile.log";
#ifndef _WIN32  // no file modes on Windows (cmake/WindowsTests.cmake)
        EXPECT_EQ(fs::status(entry.path()).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write)
            << name;
#endif
      }
    }
    EXPECT_EQ(tempFiles, 0);  // the copy written to measure the mail is gone with the run
    // The INI holds the stored (scrambled) form, which must not be the clear password either.
    for (const auto& [place, bytes] : places)
      for (const std::string& leak : Leaks()) {
        if (place == "Velquint.ini" && leak != kPassword) continue;
        EXPECT_EQ(bytes.find(leak), std::string::npos) << place << ": " << leak;
      }
  }
}

TEST(Secrets, TheLogIsOnlyAppendedTo) {
  TestPki::Get().TrustInEnvironment();
  ScriptedServer server(ServerScript::Happy());
  TBatchRun run({.port = server.Port()});
  ASSERT_EQ(run.Send().exitCode, 0);
  const std::string first = run.dir.Read("velquint/Logfile.log");
  ASSERT_NE(first, "");
  ASSERT_EQ(run.Send().exitCode, 0);
  const std::string both = run.dir.Read("velquint/Logfile.log");
  EXPECT_GT(both.size(), first.size());
  EXPECT_EQ(both.substr(0, first.size()), first);
}

}  // namespace
